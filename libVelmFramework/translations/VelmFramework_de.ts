<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Profiler version: </source>
        <translation>Profiler-Version: </translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Vendor Product</source>
        <translation>Hersteller Produkt</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>, build </source>
        <translation>, Build </translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Proxy-Server Konfiguration</source>
        <translation>Proxy-Server-Konfiguration</translation>
    </message>
    <message>
        <source>Kennwort für Proxy-Server erforderlich</source>
        <translation>Der Proxy-Server verlangt ein Kennwort</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>Benutzername:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Kennwort:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>SOCKS5</source>
        <translation>SOCKS5</translation>
    </message>
    <message>
        <source>Adresse:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>manual</source>
        <translation>Handbuch</translation>
    </message>
</context>
<context>
    <name>SupportDialog</name>
    <message>
        <source>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href="%2"&gt;%3&lt;/a&gt;&lt;br&gt;or by Phone: %4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %5 %6&lt;br&gt;Version: %7, build %8 &lt;br&gt;Profiler version: %9&lt;br&gt;OS Version: %10</source>
        <translation>Für Support-Anfragen wenden Sie sich bitte an %1&lt;br&gt;&lt;br&gt;per E-Mail: &lt;a href="%2"&gt;%3&lt;/a&gt;&lt;br&gt;oder per Telefon: %4&lt;br&gt;&lt;br&gt;mit folgenden Angaben:&lt;br&gt;Produkt: %5 %6&lt;br&gt;Version: %7, Build %8 &lt;br&gt;Profiler-Version: %9&lt;br&gt;Betriebssystem: %10</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>Product: </source>
        <translation>Produkt: </translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>, build </source>
        <translation>, Build </translation>
    </message>
    <message>
        <source>Profiler version: </source>
        <translation>Profiler-Version: </translation>
    </message>
    <message>
        <source>OS Version: </source>
        <translation>Betriebssystem: </translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>rErrParse</source>
        <translation>Die Antwort des Update-Dienstes konnte nicht gelesen werden. Bitte versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>rTimeout</source>
        <translation>Der Update-Dienst hat nicht rechtzeitig geantwortet. Bitte prüfen Sie die Netzwerkverbindung und die Proxy-Einstellungen.</translation>
    </message>
    <message>
        <source>rErrUnknown</source>
        <translation>Der Update-Dienst ist nicht erreichbar. Bitte prüfen Sie die Netzwerkverbindung und die Proxy-Einstellungen.</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %5&lt;br&gt;&lt;a href="%4"&gt;Download version %5 now&amp;hellip;&lt;/a&gt;</source>
        <translation>Eine neuere Version von %1 %2&lt;br&gt;ist verfügbar:&lt;br&gt;Installierte Version: %3&lt;br&gt;&lt;b&gt;Neueste Version: %5&lt;br&gt;&lt;a href="%4"&gt;Version %5 jetzt herunterladen&amp;hellip;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %4&lt;br&gt;</source>
        <translation>Eine neuere Version von %1 %2&lt;br&gt;ist verfügbar:&lt;br&gt;Installierte Version: %3&lt;br&gt;&lt;b&gt;Neueste Version: %4&lt;br&gt;</translation>
    </message>
    <message>
        <source>%1 %2 is up-to-date.</source>
        <translation>%1 %2 ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>Nach Updates suchen...</source>
        <translation>Nach Updates suchen...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Suche nach Updates...</source>
        <translation>Suche nach Updates...</translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Proxy Server Konfiguration</source>
        <translation>Proxy-Server verwenden</translation>
    </message>
</context>
<context>
    <name>SystemInfo</name>
    <message>
        <source>64bit</source>
        <translation>64-Bit</translation>
    </message>
    <message>
        <source>32bit</source>
        <translation>32-Bit</translation>
    </message>
</context>
</TS>
