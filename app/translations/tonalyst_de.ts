<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DropForm</name>
    <message>
        <source>Velmora Tonalyst</source>
        <translation>Velmora Tonalyst</translation>
    </message>
    <message>
        <source>Choose measurement data</source>
        <translation>Messdaten auswählen</translation>
    </message>
    <message>
        <source>Already running</source>
        <translation>Berechnung läuft bereits</translation>
    </message>
    <message>
        <source>Profile creation is already in progress.</source>
        <translation>Es wird bereits ein Profil erstellt.</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>Öffnen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to open file '%1'</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Read failed</source>
        <translation>Lesen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to read file '%1'</source>
        <translation>Die Datei „%1“ konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>File '%1' contains RGB data, which is not supported</source>
        <translation>Die Datei „%1“ enthält RGB-Daten; diese werden nicht unterstützt</translation>
    </message>
    <message>
        <source>File '%1' contains CMY data, which is not supported</source>
        <translation>Die Datei „%1“ enthält CMY-Daten; diese werden nicht unterstützt</translation>
    </message>
    <message>
        <source>Unsupported device space</source>
        <translation>Nicht unterstützter Farbraum</translation>
    </message>
    <message>
        <source>Error creating profile</source>
        <translation>Fehler beim Erstellen des Profils</translation>
    </message>
    <message>
        <source>No reference data found in export data file (need CMYK/RGB data)</source>
        <translation>In der Exportdatei wurden keine Referenzdaten gefunden (CMYK- oder RGB-Daten erforderlich)</translation>
    </message>
    <message>
        <source>No reference or measurement data found in export data file (need CMYK/RGB and Lab/XYZ data)</source>
        <translation>In der Exportdatei wurden weder Referenz- noch Messdaten gefunden (CMYK- oder RGB-Daten und Lab- oder XYZ-Daten erforderlich)</translation>
    </message>
    <message>
        <source>No measurement data found in export data file (need Lab/XYZ data)</source>
        <translation>In der Exportdatei wurden keine Messdaten gefunden (Lab- oder XYZ-Daten erforderlich)</translation>
    </message>
    <message>
        <source>Please drop measurement file</source>
        <translation>Bitte die Messdatei hier ablegen</translation>
    </message>
    <message>
        <source>Please drop reference file</source>
        <translation>Bitte die Referenzdatei hier ablegen</translation>
    </message>
    <message>
        <source>Saving the profile in your user folder.</source>
        <translation>Das Profil wird im Benutzer-Profilordner gespeichert.</translation>
    </message>
    <message>
        <source>Saving the profile in custom folder.</source>
        <translation>Das Profil wird im eigenen Profilordner gespeichert.</translation>
    </message>
    <message>
        <source>Saving the profile in the computer folder.</source>
        <translation>Das Profil wird im System-Profilordner gespeichert.</translation>
    </message>
    <message>
        <source>Overwrite file?</source>
        <translation>Datei überschreiben?</translation>
    </message>
    <message>
        <source>A file with this name already exist! Do you want to overwrite it?</source>
        <translation>Eine Datei mit diesem Namen ist bereits vorhanden. Möchten Sie sie überschreiben?</translation>
    </message>
    <message>
        <source>Calculating ... %p% (press ESC to abort)</source>
        <translation>Berechnung ... %p% (Abbruch mit Esc)</translation>
    </message>
    <message>
        <source>Progress: %1%</source>
        <translation>Fortschritt: %1%</translation>
    </message>
    <message>
        <source>Open directory...</source>
        <translation>Ordner öffnen...</translation>
    </message>
    <message>
        <source>Profile creation successful</source>
        <translation>Profil erstellt</translation>
    </message>
    <message>
        <source>Successfully created profile '%1'</source>
        <translation>Das Profil „%1“ wurde erstellt</translation>
    </message>
    <message>
        <source>Profile creation failed</source>
        <translation>Profilerstellung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to create profile '%1'</source>
        <translation>Das Profil „%1“ konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>Profile creation aborted</source>
        <translation>Profilerstellung abgebrochen</translation>
    </message>
    <message>
        <source>Creation of profile '%1' aborted</source>
        <translation>Die Erstellung des Profils „%1“ wurde abgebrochen</translation>
    </message>
</context>
<context>
    <name>DropFormBase</name>
    <message>
        <source>Velmora Profiler</source>
        <translation>Velmora Profiler</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Help...</source>
        <translation>Hilfe...</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>Support...</source>
        <translation>Support...</translation>
    </message>
    <message>
        <source>Update...</source>
        <translation>Nach Updates suchen...</translation>
    </message>
    <message>
        <source>Drop measurement files here</source>
        <translation>Messdateien hier ablegen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>InputOptions</name>
    <message>
        <source>Save profile as...</source>
        <translation>Profil speichern unter...</translation>
    </message>
    <message>
        <source>Please enter a name for this profile:</source>
        <translation>Bitte geben Sie einen Namen für dieses Profil ein:</translation>
    </message>
    <message>
        <source>auto optimize profile</source>
        <translation>Profil automatisch optimieren</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>Change Language Text English</source>
        <translation>%1 %2 will be shown in English from its next start.</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Change Language Text German</source>
        <translation>%1 %2 erscheint ab dem nächsten Start auf Deutsch.</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Change Language Text French</source>
        <translation>%1 %2 s'affichera en français au prochain démarrage.</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Change Language Text Italian</source>
        <translation>%1 %2 sarà in italiano dal prossimo avvio.</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>Change Language Text Spanish</source>
        <translation>%1 %2 se mostrará en español a partir del próximo inicio.</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Change Language Text Russian</source>
        <translation>%1 %2 будет на русском языке после следующего запуска.</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Change Language Text Japanese</source>
        <translation>%1 %2 は次回の起動から日本語で表示されます。</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinesisch</translation>
    </message>
    <message>
        <source>Change Language Text Chinese</source>
        <translation>%1 %2 将在下次启动时以中文显示。</translation>
    </message>
    <message>
        <source>Select directory</source>
        <translation>Ordner auswählen</translation>
    </message>
</context>
<context>
    <name>PreferencesBase</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>choose another language</source>
        <translation>Andere Sprache wählen</translation>
    </message>
    <message>
        <source>Profile storage location</source>
        <translation>Speicherort der Profile</translation>
    </message>
    <message>
        <source>User profiles folder</source>
        <translation>Benutzer-Profilordner</translation>
    </message>
    <message>
        <source>Profiles available for the current user.</source>
        <translation>Profile für den angemeldeten Benutzer.</translation>
    </message>
    <message>
        <source>System profiles folder</source>
        <translation>System-Profilordner</translation>
    </message>
    <message>
        <source>Profiles available to anyone who uses the computer. You need to have write access.</source>
        <translation>Profile für alle Benutzer dieses Computers. Dafür sind Schreibrechte erforderlich.</translation>
    </message>
    <message>
        <source>Custom profiles folder</source>
        <translation>Eigener Profilordner</translation>
    </message>
    <message>
        <source>Save profiles to a custom location</source>
        <translation>Profile in einem selbst gewählten Ordner speichern</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>ICC specifications</source>
        <translation>ICC-Spezifikation</translation>
    </message>
    <message>
        <source>Create version 4 profiles</source>
        <translation>Profile der Version 4 erstellen</translation>
    </message>
    <message>
        <source>Create ICCv4 profiles.</source>
        <translation>ICC-v4-Profile erstellen.</translation>
    </message>
    <message>
        <source>Preferred RI:</source>
        <translation>Bevorzugter Rendering Intent:</translation>
    </message>
    <message>
        <source>Perceptual</source>
        <translation>Wahrnehmungsorientiert</translation>
    </message>
    <message>
        <source>Relative colorimetric</source>
        <translation>Relativ farbmetrisch</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Absolute colorimetric</source>
        <translation>Absolut farbmetrisch</translation>
    </message>
    <message>
        <source>Choose preferred rendering intent</source>
        <translation>Bevorzugten Rendering Intent wählen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ProfSettings</name>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Required files are missing, please re-install.</source>
        <translation>Benötigte Dateien fehlen. Bitte installieren Sie das Programm neu.</translation>
    </message>
</context>
<context>
    <name>QThread</name>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>version number</source>
        <translation>Versionsnummer</translation>
    </message>
    <message>
        <source>build</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>Library version:</source>
        <translation>Bibliotheksversion:</translation>
    </message>
    <message>
        <source>en_US</source>
        <extracomment>The language and country of this translation, as ll_CC.</extracomment>
        <translation>de_DE</translation>
    </message>
</context>
<context>
    <name>EngineBinding</name>
    <message>
        <source>%1, build %2</source>
        <translation>%1, Build %2</translation>
    </message>
</context>
</TS>
