<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Profiler version: </source>
        <translation>Profiler version: </translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Vendor Product</source>
        <translation>Vendor Product</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>, build </source>
        <translation>, build </translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Proxy-Server Konfiguration</source>
        <translation>Proxy Server Configuration</translation>
    </message>
    <message>
        <source>Kennwort für Proxy-Server erforderlich</source>
        <translation>The proxy server needs a password</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>Benutzername:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Kennwort:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Type:</translation>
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
        <translation>Address:</translation>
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
        <translation>manual</translation>
    </message>
</context>
<context>
    <name>SupportDialog</name>
    <message>
        <source>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href="%2"&gt;%3&lt;/a&gt;&lt;br&gt;or by Phone: %4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %5 %6&lt;br&gt;Version: %7, build %8 &lt;br&gt;Profiler version: %9&lt;br&gt;OS Version: %10</source>
        <translation>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href="%2"&gt;%3&lt;/a&gt;&lt;br&gt;or by Phone: %4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %5 %6&lt;br&gt;Version: %7, build %8 &lt;br&gt;Profiler version: %9&lt;br&gt;OS Version: %10</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>Product: </source>
        <translation>Product: </translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>, build </source>
        <translation>, build </translation>
    </message>
    <message>
        <source>Profiler version: </source>
        <translation>Profiler version: </translation>
    </message>
    <message>
        <source>OS Version: </source>
        <translation>OS Version: </translation>
    </message>
</context>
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
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %5&lt;br&gt;&lt;a href="%4"&gt;Download version %5 now&amp;hellip;&lt;/a&gt;</source>
        <translation>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %5&lt;br&gt;&lt;a href="%4"&gt;Download version %5 now&amp;hellip;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %4&lt;br&gt;</source>
        <translation>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %4&lt;br&gt;</translation>
    </message>
    <message>
        <source>%1 %2 is up-to-date.</source>
        <translation>%1 %2 is up-to-date.</translation>
    </message>
    <message>
        <source>Nach Updates suchen...</source>
        <translation>Check for Updates...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Suche nach Updates...</source>
        <translation>Looking for updates...</translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>Proxy Server Konfiguration</source>
        <translation>Use a proxy server</translation>
    </message>
</context>
<context>
    <name>SystemInfo</name>
    <message>
        <source>64bit</source>
        <translation>64bit</translation>
    </message>
    <message>
        <source>32bit</source>
        <translation>32bit</translation>
    </message>
</context>
</TS>
