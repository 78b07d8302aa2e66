<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Preferences</name>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinesisch</translation>
    </message>
    <message>
        <source>Change Language Text English</source>
        <translation>%1 %2 will be shown in English from its next start.</translation>
    </message>
    <message>
        <source>Change Language Text German</source>
        <translation>%1 %2 erscheint ab dem nächsten Start auf Deutsch.</translation>
    </message>
    <message>
        <source>Change Language Text French</source>
        <translation>%1 %2 s&apos;affichera en français au prochain démarrage.</translation>
    </message>
    <message>
        <source>Change Language Text Italian</source>
        <translation>%1 %2 sarà in italiano dal prossimo avvio.</translation>
    </message>
    <message>
        <source>Change Language Text Spanish</source>
        <translation>%1 %2 se mostrará en español a partir del próximo inicio.</translation>
    </message>
    <message>
        <source>Change Language Text Russian</source>
        <translation>%1 %2 будет на русском языке после следующего запуска.</translation>
    </message>
    <message>
        <source>Change Language Text Japanese</source>
        <translation>%1 %2 は次回の起動から日本語で表示されます。</translation>
    </message>
    <message>
        <source>Change Language Text Chinese</source>
        <translation>%1 %2 将在下次启动时以中文显示。</translation>
    </message>
</context>
</TS>
