<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UpdateDialog</name>
    <message>
        <source>rErrParse</source>
        <translation>The update service gave an answer that could not be read. Please try again later.</translation>
    </message>
    <message>
        <source>rTimeout</source>
        <translation>The update service did not answer in time. Please check your network connection and proxy settings.</translation>
    </message>
    <message>
        <source>rErrUnknown</source>
        <translation>The update service could not be reached. Please check your network connection and proxy settings.</translation>
    </message>
</context>
</TS>
