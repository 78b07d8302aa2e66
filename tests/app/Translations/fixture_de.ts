<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Fixture</name>
    <message>
        <source>Translated text</source>
        <translation>Übersetzter Text</translation>
    </message>
    <message>
        <source>Unfinished text</source>
        <translation type="unfinished">Unfertiger Text</translation>
    </message>
</context>
</TS>
