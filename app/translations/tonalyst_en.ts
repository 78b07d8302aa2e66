<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DropForm</name>
    <message>
        <source>Velmora Tonalyst</source>
        <translation>Velmora Tonalyst</translation>
    </message>
    <message>
        <source>Choose measurement data</source>
        <translation>Choose measurement data</translation>
    </message>
    <message>
        <source>Already running</source>
        <translation>Already running</translation>
    </message>
    <message>
        <source>Profile creation is already in progress.</source>
        <translation>Profile creation is already in progress.</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>Open failed</translation>
    </message>
    <message>
        <source>Failed to open file '%1'</source>
        <translation>Failed to open file '%1'</translation>
    </message>
    <message>
        <source>Read failed</source>
        <translation>Read failed</translation>
    </message>
    <message>
        <source>Failed to read file '%1'</source>
        <translation>Failed to read file '%1'</translation>
    </message>
    <message>
        <source>File '%1' contains RGB data, which is not supported</source>
        <translation>File '%1' contains RGB data, which is not supported</translation>
    </message>
    <message>
        <source>File '%1' contains CMY data, which is not supported</source>
        <translation>File '%1' contains CMY data, which is not supported</translation>
    </message>
    <message>
        <source>Unsupported device space</source>
        <translation>Unsupported device space</translation>
    </message>
    <message>
        <source>Error creating profile</source>
        <translation>Error creating profile</translation>
    </message>
    <message>
        <source>No reference data found in export data file (need CMYK/RGB data)</source>
        <translation>No reference data found in export data file (need CMYK/RGB data)</translation>
    </message>
    <message>
        <source>No reference or measurement data found in export data file (need CMYK/RGB and Lab/XYZ data)</source>
        <translation>No reference or measurement data found in export data file (need CMYK/RGB and Lab/XYZ data)</translation>
    </message>
    <message>
        <source>No measurement data found in export data file (need Lab/XYZ data)</source>
        <translation>No measurement data found in export data file (need Lab/XYZ data)</translation>
    </message>
    <message>
        <source>Please drop measurement file</source>
        <translation>Please drop measurement file</translation>
    </message>
    <message>
        <source>Please drop reference file</source>
        <translation>Please drop reference file</translation>
    </message>
    <message>
        <source>Saving the profile in your user folder.</source>
        <translation>Saving the profile in your user folder.</translation>
    </message>
    <message>
        <source>Saving the profile in custom folder.</source>
        <translation>Saving the profile in custom folder.</translation>
    </message>
    <message>
        <source>Saving the profile in the computer folder.</source>
        <translation>Saving the profile in the computer folder.</translation>
    </message>
    <message>
        <source>Overwrite file?</source>
        <translation>Overwrite file?</translation>
    </message>
    <message>
        <source>A file with this name already exist! Do you want to overwrite it?</source>
        <translation>A file with this name already exist! Do you want to overwrite it?</translation>
    </message>
    <message>
        <source>Calculating ... %p% (press ESC to abort)</source>
        <translation>Calculating ... %p% (press ESC to abort)</translation>
    </message>
    <message>
        <source>Progress: %1%</source>
        <translation>Progress: %1%</translation>
    </message>
    <message>
        <source>Open directory...</source>
        <translation>Open directory...</translation>
    </message>
    <message>
        <source>Profile creation successful</source>
        <translation>Profile creation successful</translation>
    </message>
    <message>
        <source>Successfully created profile '%1'</source>
        <translation>Successfully created profile '%1'</translation>
    </message>
    <message>
        <source>Profile creation failed</source>
        <translation>Profile creation failed</translation>
    </message>
    <message>
        <source>Failed to create profile '%1'</source>
        <translation>Failed to create profile '%1'</translation>
    </message>
    <message>
        <source>Profile creation aborted</source>
        <translation>Profile creation aborted</translation>
    </message>
    <message>
        <source>Creation of profile '%1' aborted</source>
        <translation>Creation of profile '%1' aborted</translation>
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
        <translation>Open</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Help...</source>
        <translation>Help...</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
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
        <translation>Update...</translation>
    </message>
    <message>
        <source>Drop measurement files here</source>
        <translation>Drop measurement files here</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>InputOptions</name>
    <message>
        <source>Save profile as...</source>
        <translation>Save profile as...</translation>
    </message>
    <message>
        <source>Please enter a name for this profile:</source>
        <translation>Please enter a name for this profile:</translation>
    </message>
    <message>
        <source>auto optimize profile</source>
        <translation>auto optimize profile</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Change Language Text English</source>
        <translation>%1 %2 will be shown in English from its next start.</translation>
    </message>
    <message>
        <source>German</source>
        <translation>German</translation>
    </message>
    <message>
        <source>Change Language Text German</source>
        <translation>%1 %2 erscheint ab dem nächsten Start auf Deutsch.</translation>
    </message>
    <message>
        <source>French</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Change Language Text French</source>
        <translation>%1 %2 s'affichera en français au prochain démarrage.</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italian</translation>
    </message>
    <message>
        <source>Change Language Text Italian</source>
        <translation>%1 %2 sarà in italiano dal prossimo avvio.</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>Change Language Text Spanish</source>
        <translation>%1 %2 se mostrará en español a partir del próximo inicio.</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Change Language Text Russian</source>
        <translation>%1 %2 будет на русском языке после следующего запуска.</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>Change Language Text Japanese</source>
        <translation>%1 %2 は次回の起動から日本語で表示されます。</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>Change Language Text Chinese</source>
        <translation>%1 %2 将在下次启动时以中文显示。</translation>
    </message>
    <message>
        <source>Select directory</source>
        <translation>Select directory</translation>
    </message>
</context>
<context>
    <name>PreferencesBase</name>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>choose another language</source>
        <translation>choose another language</translation>
    </message>
    <message>
        <source>Profile storage location</source>
        <translation>Profile storage location</translation>
    </message>
    <message>
        <source>User profiles folder</source>
        <translation>User profiles folder</translation>
    </message>
    <message>
        <source>Profiles available for the current user.</source>
        <translation>Profiles available for the current user.</translation>
    </message>
    <message>
        <source>System profiles folder</source>
        <translation>System profiles folder</translation>
    </message>
    <message>
        <source>Profiles available to anyone who uses the computer. You need to have write access.</source>
        <translation>Profiles available to anyone who uses the computer. You need to have write access.</translation>
    </message>
    <message>
        <source>Custom profiles folder</source>
        <translation>Custom profiles folder</translation>
    </message>
    <message>
        <source>Save profiles to a custom location</source>
        <translation>Save profiles to a custom location</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>ICC specifications</source>
        <translation>ICC specifications</translation>
    </message>
    <message>
        <source>Create version 4 profiles</source>
        <translation>Create version 4 profiles</translation>
    </message>
    <message>
        <source>Create ICCv4 profiles.</source>
        <translation>Create ICCv4 profiles.</translation>
    </message>
    <message>
        <source>Preferred RI:</source>
        <translation>Preferred RI:</translation>
    </message>
    <message>
        <source>Perceptual</source>
        <translation>Perceptual</translation>
    </message>
    <message>
        <source>Relative colorimetric</source>
        <translation>Relative colorimetric</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Absolute colorimetric</source>
        <translation>Absolute colorimetric</translation>
    </message>
    <message>
        <source>Choose preferred rendering intent</source>
        <translation>Choose preferred rendering intent</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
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
        <translation>Type</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Required files are missing, please re-install.</source>
        <translation>Required files are missing, please re-install.</translation>
    </message>
</context>
<context>
    <name>QThread</name>
    <message>
        <source>Application</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>version number</source>
        <translation>version number</translation>
    </message>
    <message>
        <source>build</source>
        <translation>build</translation>
    </message>
    <message>
        <source>Library version:</source>
        <translation>Library version:</translation>
    </message>
    <message>
        <source>en_US</source>
        <extracomment>The language and country of this translation, as ll_CC.</extracomment>
        <translation>en_US</translation>
    </message>
</context>
<context>
    <name>EngineBinding</name>
    <message>
        <source>%1, build %2</source>
        <translation>%1, build %2</translation>
    </message>
</context>
</TS>
