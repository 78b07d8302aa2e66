<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DropForm</name>
    <message>
        <source>Velmora Tonalyst</source>
        <translation>Velmora Tonalyst (Produkt)</translation>
    </message>
    <message>
        <source>Choose measurement data</source>
        <translation>Messdaten wählen</translation>
    </message>
</context>
</TS>
