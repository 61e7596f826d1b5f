<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Tolvex</source>
        <translation>Tolvex</translation>
    </message>
    <message>
        <source>Developer information</source>
        <translation>Angaben zum Entwickler</translation>
    </message>
    <message>
        <source>Version information</source>
        <translation>Angaben zur Version</translation>
    </message>
    <message>
        <source>Right information</source>
        <translation>Angaben zu den Rechten</translation>
    </message>
</context>
<context>
    <name>CalibratePrintSizeDialog</name>
    <message>
        <source>Calibration</source>
        <translation>Kalibrierung</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;p&gt;&lt;b&gt;Calibrating the print size&lt;/b&gt;&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Choose the type of device you want to calibrate under Device &amp;gt; Select Type of Device.&lt;/li&gt;&lt;li&gt;Print the 20x20x20 mm sample cube with these settings: &amp;quot;Raft&amp;quot; checked, &amp;quot;Number of shells&amp;quot; 2, &amp;quot;Infill Density&amp;quot; 0.2 and &amp;quot;Feedrate&amp;quot; 50.&lt;/li&gt;&lt;li&gt;Measure the printed cube carefully with a vernier caliper, enter its three edge lengths in the boxes below and click &amp;quot;OK&amp;quot; to calibrate.&lt;/li&gt;&lt;li&gt;Restart the application. &amp;quot;Factory Reset&amp;quot; brings back the settings the device was shipped with.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;p&gt;&lt;b&gt;Druckgröße kalibrieren&lt;/b&gt;&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Wählen Sie unter Gerät &amp;gt; Gerätetyp auswählen den Gerätetyp, den Sie kalibrieren möchten.&lt;/li&gt;&lt;li&gt;Drucken Sie den Probewürfel von 20 × 20 × 20 mm mit diesen Einstellungen: „Raft“ angehakt, „Anzahl der Wände“ 2, „Fülldichte“ 0,2 und „Vorschub“ 50.&lt;/li&gt;&lt;li&gt;Messen Sie den gedruckten Würfel sorgfältig mit einem Messschieber, tragen Sie seine drei Kantenlängen unten in die Felder ein und klicken Sie zum Kalibrieren auf „OK“.&lt;/li&gt;&lt;li&gt;Starten Sie das Programm neu. „Werkseinstellungen“ stellt die Einstellungen wieder her, mit denen das Gerät ausgeliefert wurde.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Measured size of X:</source>
        <translation>Gemessene Größe in X:</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Measured size of Y:</source>
        <translation>Gemessene Größe in Y:</translation>
    </message>
    <message>
        <source>Measured size of Z:</source>
        <translation>Gemessene Größe in Z:</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>The calibration could not be saved: %1</source>
        <translation>Die Kalibrierung konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>The factory settings could not be restored: %1</source>
        <translation>Die Werkseinstellungen konnten nicht wiederhergestellt werden: %1</translation>
    </message>
</context>
<context>
    <name>CreateProfileDialog</name>
    <message>
        <source>Create Profile</source>
        <translation>Profil erstellen</translation>
    </message>
    <message>
        <source>Template:</source>
        <translation>Vorlage:</translation>
    </message>
    <message>
        <source>Harlund ABS Low</source>
        <translation>Harlund ABS Niedrig</translation>
    </message>
    <message>
        <source>Harlund ABS Standard</source>
        <translation>Harlund ABS Standard</translation>
    </message>
    <message>
        <source>Harlund ABS High</source>
        <translation>Harlund ABS Hoch</translation>
    </message>
    <message>
        <source>Harlund PLA Low</source>
        <translation>Harlund PLA Niedrig</translation>
    </message>
    <message>
        <source>Harlund PLA Standard</source>
        <translation>Harlund PLA Standard</translation>
    </message>
    <message>
        <source>Harlund PLA High</source>
        <translation>Harlund PLA Hoch</translation>
    </message>
    <message>
        <source>Slicer:</source>
        <translation>Slicer:</translation>
    </message>
    <message>
        <source>ZaziRizaza</source>
        <translation>ZaziRizaza</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>create</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be used as a profile name.</source>
        <translation>„%1“ kann nicht als Profilname verwendet werden.</translation>
    </message>
    <message>
        <source>A Profile named %1 already exists.</source>
        <translation>Ein Profil namens %1 ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Choose a different name for the profile.</source>
        <translation>Wählen Sie einen anderen Namen für das Profil.</translation>
    </message>
    <message>
        <source>The profile %1 could not be created.</source>
        <translation>Das Profil %1 konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The template %1 could not be copied: %2</source>
        <translation>Die Vorlage %1 konnte nicht kopiert werden: %2</translation>
    </message>
    <message>
        <source>The copy of the template %1 is incomplete.</source>
        <translation>Die Kopie der Vorlage %1 ist unvollständig.</translation>
    </message>
    <message>
        <source>Use one folder name without &quot;/&quot; or &quot;\&quot;, not beginning with &quot;.&quot;, other than Low, Standard or High.</source>
        <translation>Verwenden Sie einen Ordnernamen ohne „/“ oder „\“, der nicht mit „.“ beginnt und nicht Low, Standard oder High lautet.</translation>
    </message>
</context>
<context>
    <name>ExportFailure</name>
    <message>
        <source>Could not export to %1: %2</source>
        <translation>Export nach %1 nicht möglich: %2</translation>
    </message>
</context>
<context>
    <name>GCodeGeneratorDialog</name>
    <message>
        <source>GCode Generator</source>
        <translation>G-Code-Erzeugung</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>Links:</translation>
    </message>
    <message>
        <source>Harlund ABS</source>
        <translation>Harlund ABS</translation>
    </message>
    <message>
        <source>Harlund PLA</source>
        <translation>Harlund PLA</translation>
    </message>
    <message>
        <source>Unsolved Filament</source>
        <translation>Anderes Filament</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>Rechts:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Raft:</source>
        <translation>Raft:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Color-Matched</source>
        <translation>Farblich passend</translation>
    </message>
    <message>
        <source>Left Extruder</source>
        <translation>Linker Extruder</translation>
    </message>
    <message>
        <source>Right Extruder</source>
        <translation>Rechter Extruder</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Stützstruktur:</translation>
    </message>
    <message>
        <source>PurgeWall:</source>
        <translation>Reinigungswand:</translation>
    </message>
    <message>
        <source>&gt;&gt;Advanced Options</source>
        <translation>&gt;&gt; Erweiterte Optionen</translation>
    </message>
    <message>
        <source>Profile:   </source>
        <translation>Profil:   </translation>
    </message>
    <message>
        <source>Slicer:    </source>
        <translation>Slicer:    </translation>
    </message>
    <message>
        <source>ZaziRizaza</source>
        <translation>ZaziRizaza</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Infill Density:</source>
        <translation>Fülldichte:</translation>
    </message>
    <message>
        <source>Layer Height:</source>
        <translation>Schichthöhe:</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Number of shells:</source>
        <translation>Anzahl der Wände:</translation>
    </message>
    <message>
        <source>Feedrate:</source>
        <translation>Vorschub:</translation>
    </message>
    <message>
        <source> mm/s</source>
        <translation> mm/s</translation>
    </message>
    <message>
        <source>Travel Feedrate:</source>
        <translation>Vorschub bei Leerfahrt:</translation>
    </message>
    <message>
        <source>Filament</source>
        <translation>Filament</translation>
    </message>
    <message>
        <source>Left Filament Diamete:</source>
        <translation>Filamentdurchmesser links:</translation>
    </message>
    <message>
        <source>Right Filament Diameter:</source>
        <translation>Filamentdurchmesser rechts:</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Do fan command</source>
        <translation>Lüfter schalten</translation>
    </message>
    <message>
        <source>Fan layer:</source>
        <translation>Lüfter ab Schicht:</translation>
    </message>
    <message>
        <source> layers</source>
        <translation> Schichten</translation>
    </message>
    <message>
        <source>from </source>
        <translation>ab </translation>
    </message>
    <message>
        <source>Left Extruder:</source>
        <translation>Linker Extruder:</translation>
    </message>
    <message>
        <source> ºC</source>
        <translation> °C</translation>
    </message>
    <message>
        <source>Right Extruder:</source>
        <translation>Rechter Extruder:</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>Intelligent Compensation</source>
        <translation>Intelligente Kompensation</translation>
    </message>
    <message>
        <source>Pause at ZPos:</source>
        <translation>Pause bei Z-Höhe:</translation>
    </message>
    <message>
        <source>Use defaults</source>
        <translation>Standardwerte verwenden</translation>
    </message>
    <message>
        <source>Create Profile...</source>
        <translation>Profil erstellen …</translation>
    </message>
    <message>
        <source>You are using a custom file.</source>
        <translation>Sie verwenden eine eigene Profildatei.</translation>
    </message>
    <message>
        <source>Clicking &apos;Edit Profile&apos; below will open this profile&apos;s 
configuration in your text editor.</source>
        <translation>Ein Klick auf „Profil bearbeiten“ unten öffnet die Konfiguration
dieses Profils in Ihrem Texteditor.</translation>
    </message>
    <message>
        <source>&lt;u&gt;See documentation for custom Vorn Slicer Profiles.&lt;/u&gt;</source>
        <translation>&lt;u&gt;Siehe Dokumentation zu eigenen Vorn-Slicer-Profilen.&lt;/u&gt;</translation>
    </message>
    <message>
        <source>Delete Profile</source>
        <translation>Profil löschen</translation>
    </message>
    <message>
        <source>Edit Profile</source>
        <translation>Profil bearbeiten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Material:</source>
        <translation>Material:</translation>
    </message>
    <message>
        <source>Filament Diameter(mm):</source>
        <translation>Filamentdurchmesser (mm):</translation>
    </message>
    <message>
        <source>Extruder:</source>
        <translation>Extruder:</translation>
    </message>
    <message>
        <source>The profile folder %1 could not be removed completely.</source>
        <translation>Der Profilordner %1 konnte nicht vollständig entfernt werden.</translation>
    </message>
    <message>
        <source>question</source>
        <translation>Frage</translation>
    </message>
    <message>
        <source>Are you sure to delete &quot;%1&quot;.</source>
        <translation>Möchten Sie „%1“ wirklich löschen?</translation>
    </message>
    <message>
        <source>This action cannot be undone.</source>
        <translation>Dieser Schritt kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Keep Profile</source>
        <translation>Profil behalten</translation>
    </message>
    <message>
        <source>No program is set up to open %1.</source>
        <translation>Kein Programm ist zum Öffnen von %1 eingerichtet.</translation>
    </message>
    <message>
        <source>The slicer profile could not be made: %1</source>
        <translation>Das Slicer-Profil konnte nicht erstellt werden: %1</translation>
    </message>
</context>
<context>
    <name>GCodeWriter</name>
    <message>
        <source>cannot read the slicer&apos;s G-code %1</source>
        <translation>der G-Code des Slicers %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>read error in %1</source>
        <translation>Lesefehler in %1</translation>
    </message>
    <message>
        <source>a line of %1 is longer than 1 GiB</source>
        <translation>eine Zeile in %1 ist länger als 1 GiB</translation>
    </message>
</context>
<context>
    <name>GenerateGCodeFileDialog</name>
    <message>
        <source>Slicing...</source>
        <translation>Slicen …</translation>
    </message>
    <message>
        <source>GCode file generating ...</source>
        <translation>G-Code-Datei wird erzeugt …</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Raft:</source>
        <translation>Raft:</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Stützstruktur:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The plate or the slicer profile is missing.</source>
        <translation>Die Druckplatte oder das Slicer-Profil fehlt.</translation>
    </message>
    <message>
        <source>plate: %1
profile: %2</source>
        <translation>Druckplatte: %1
Profil: %2</translation>
    </message>
    <message>
        <source>The slicer could not be started: %1</source>
        <translation>Der Slicer konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>zazirizaza was not found in %1</source>
        <translation>zazirizaza wurde in %1 nicht gefunden</translation>
    </message>
    <message>
        <source>The slicer failed with exit code %1.</source>
        <translation>Der Slicer endete mit dem Fehlercode %1.</translation>
    </message>
    <message>
        <source>The slicer wrote no G-code.</source>
        <translation>Der Slicer hat keinen G-Code geschrieben.</translation>
    </message>
    <message>
        <source>Slicing failed</source>
        <translation>Slicen fehlgeschlagen</translation>
    </message>
    <message>
        <source>%p%</source>
        <translation>%p %</translation>
    </message>
    <message>
        <source>no temporary file for its output: %1</source>
        <translation>keine temporäre Datei für seine Ausgabe: %1</translation>
    </message>
    <message>
        <source>no temporary folder for its run: %1</source>
        <translation>kein temporärer Ordner für seinen Lauf: %1</translation>
    </message>
    <message>
        <source>The slicer stopped unexpectedly: %1.</source>
        <translation>Der Slicer wurde unerwartet beendet: %1.</translation>
    </message>
    <message>
        <source>The slicer failed with exit code %1: %2</source>
        <translation>Der Slicer endete mit dem Fehlercode %1: %2</translation>
    </message>
    <message>
        <source>The slicer wrote no G-code: %1</source>
        <translation>Der Slicer hat keinen G-Code geschrieben: %1</translation>
    </message>
</context>
<context>
    <name>GenerateGCodeFileDialogWithSlice3r</name>
    <message>
        <source>Slic3r slicing</source>
        <translation>Slicen mit Slic3r</translation>
    </message>
    <message>
        <source>Slice Information:</source>
        <translation>Slicing-Informationen:</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Slicing failed: %1</source>
        <translation>Slicen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Print time: </source>
        <translation>Druckzeit: </translation>
    </message>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <source>Export file</source>
        <translation>Datei exportieren</translation>
    </message>
    <message>
        <source>X3g Files(*.x3g);;GCode Files(*.gcode)</source>
        <translation>X3G-Dateien (*.x3g);;G-Code-Dateien (*.gcode)</translation>
    </message>
    <message>
        <source>No printer is connected.</source>
        <translation>Es ist kein Drucker verbunden.</translation>
    </message>
    <message>
        <source>The job could not be prepared for printing: %1</source>
        <translation>Der Auftrag konnte nicht für den Druck vorbereitet werden: %1</translation>
    </message>
    <message>
        <source>%p%</source>
        <translation>%p %</translation>
    </message>
    <message>
        <source>Print time: no estimate could be made</source>
        <translation>Druckzeit: Es konnte keine Schätzung erstellt werden</translation>
    </message>
    <message>
        <source>the plate holds no models</source>
        <translation>auf der Druckplatte liegen keine Modelle</translation>
    </message>
    <message>
        <source>The plate could not be written as an STL file: %1</source>
        <translation>Die Druckplatte konnte nicht als STL-Datei geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The temporary G-code file could not be created: %1</source>
        <translation>Die temporäre G-Code-Datei konnte nicht angelegt werden: %1</translation>
    </message>
</context>
<context>
    <name>JsonRead</name>
    <message>
        <source>%1 at offset %2</source>
        <translation>%1 an Position %2</translation>
    </message>
    <message>
        <source>nested deeper than %1 levels</source>
        <translation>tiefer als %1 Ebenen verschachtelt</translation>
    </message>
</context>
<context>
    <name>MachineConfig</name>
    <message>
        <source>%1: it could not be read</source>
        <translation>%1: die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>the gpx template %1 could not be read: %2</source>
        <translation>die gpx-Vorlage %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the gpx template %1 could not be read: line %2 is no setting</source>
        <translation>die gpx-Vorlage %1 konnte nicht gelesen werden: Zeile %2 ist keine Einstellung</translation>
    </message>
    <message>
        <source>the folder %1 could not be made</source>
        <translation>der Ordner %1 konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>the write failed</source>
        <translation>das Schreiben ist fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Werkzeug</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>Beispiele</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open </source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Deselect All</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Online-Hilfe</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Are you sure you want to exit Tolvex?</source>
        <translation>Möchten Sie Tolvex wirklich beenden?</translation>
    </message>
    <message>
        <source>A print is running. Exit Tolvex and cancel the print?</source>
        <translation>Ein Druck läuft. Tolvex beenden und den Druck abbrechen?</translation>
    </message>
    <message>
        <source>Tolvex</source>
        <translation>Tolvex</translation>
    </message>
    <message>
        <source>Connect to a New Device</source>
        <translation>Mit neuem Gerät verbinden</translation>
    </message>
    <message>
        <source>Select Type of Device</source>
        <translation>Gerätetyp auswählen</translation>
    </message>
    <message>
        <source>Slicer</source>
        <translation>Slicer</translation>
    </message>
    <message>
        <source>Home View</source>
        <translation>Startansicht</translation>
    </message>
    <message>
        <source>Top View</source>
        <translation>Draufsicht</translation>
    </message>
    <message>
        <source>Slide View</source>
        <translation>Seitenansicht</translation>
    </message>
    <message>
        <source>Front View</source>
        <translation>Vorderansicht</translation>
    </message>
    <message>
        <source>Calibrate Print Size</source>
        <translation>Druckgröße kalibrieren</translation>
    </message>
    <message>
        <source>Mesh Fix</source>
        <translation>Modell reparieren</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Skalieren</translation>
    </message>
    <message>
        <source>Turn</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Objekt</translation>
    </message>
    <message>
        <source>Open Mesh file</source>
        <translation>Modelldatei öffnen</translation>
    </message>
    <message>
        <source>Could not read a mesh from %1.</source>
        <translation>Aus %1 konnte kein Modell gelesen werden.</translation>
    </message>
    <message>
        <source>Mesh Files(*.stl)</source>
        <translation>Modelldateien (*.stl)</translation>
    </message>
    <message>
        <source>Save Mesh file</source>
        <translation>Modelldatei speichern</translation>
    </message>
    <message>
        <source>Could not save the models to %1.</source>
        <translation>Die Modelle konnten nicht in %1 gespeichert werden.</translation>
    </message>
    <message>
        <source>Tolvex® beta version, developed by the harlund software team.</source>
        <translation>Tolvex® Betaversion, entwickelt vom Software-Team von harlund.</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>Copyright © harlund. All rights reserved.</source>
        <translation>Copyright © harlund. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>No web browser could be started to open %1.</source>
        <translation>Es konnte kein Webbrowser gestartet werden, um %1 zu öffnen.</translation>
    </message>
    <message>
        <source>No program could be started to show %1.</source>
        <translation>Es konnte kein Programm gestartet werden, um %1 anzuzeigen.</translation>
    </message>
    <message>
        <source>A print is running. Update Tolvex after the print has finished.</source>
        <translation>Ein Druck läuft. Aktualisieren Sie Tolvex, wenn der Druck beendet ist.</translation>
    </message>
    <message>
        <source>Save fixed file</source>
        <translation>Reparierte Datei speichern</translation>
    </message>
    <message>
        <source>Please select one mesh to be fixed</source>
        <translation>Bitte wählen Sie genau ein Modell zum Reparieren aus</translation>
    </message>
    <message>
        <source>Change Slicer</source>
        <translation>Slicer wechseln</translation>
    </message>
    <message>
        <source>Tolvex integrated Slic3r only supports single extruder device, Please use ZaziRizaza for dual extruder device.</source>
        <translation>Das in Tolvex eingebundene Slic3r unterstützt nur Geräte mit einem Extruder. Bitte verwenden Sie ZaziRizaza für Geräte mit zwei Extrudern.</translation>
    </message>
    <message>
        <source>No machine type is selected. Choose one under Device &gt; Select Type of Device.</source>
        <translation>Es ist kein Gerätetyp ausgewählt. Wählen Sie einen unter Gerät &gt; Gerätetyp auswählen.</translation>
    </message>
    <message>
        <source>Slicing</source>
        <translation>Slicen</translation>
    </message>
    <message>
        <source>The slicer profile could not be prepared: %1</source>
        <translation>Das Slicer-Profil konnte nicht vorbereitet werden: %1</translation>
    </message>
    <message>
        <source>Could not save the models to %1: %2</source>
        <translation>Die Modelle konnten nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>The model could not be written for the repair: %1</source>
        <translation>Das Modell konnte nicht für die Reparatur geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The models could not be packed for the slicer: %1</source>
        <translation>Die Modelle konnten nicht für den Slicer gepackt werden: %1</translation>
    </message>
    <message>
        <source>The models could not be written for Slic3r: %1
Nothing was sent to the printer.</source>
        <translation>Die Modelle konnten nicht für Slic3r geschrieben werden: %1
Es wurde nichts an den Drucker gesendet.</translation>
    </message>
    <message>
        <source>it wrote an empty job</source>
        <translation>es hat einen leeren Auftrag geschrieben</translation>
    </message>
    <message>
        <source>Slic3r produced no print job: %1
Nothing was sent to the printer.</source>
        <translation>Slic3r hat keinen Druckauftrag erzeugt: %1
Es wurde nichts an den Drucker gesendet.</translation>
    </message>
</context>
<context>
    <name>MeshFixDialog</name>
    <message>
        <source>Mesh fix</source>
        <translation>Modell reparieren</translation>
    </message>
    <message>
        <source>Unload original model, and load fixed model</source>
        <translation>Ursprüngliches Modell entfernen und repariertes Modell laden</translation>
    </message>
    <message>
        <source>

Failed: the repair program ended with exit code %1.</source>
        <translation>

Fehlgeschlagen: Das Reparaturprogramm endete mit dem Fehlercode %1.</translation>
    </message>
    <message>
        <source>

Failed: the repair program wrote no output file.</source>
        <translation>

Fehlgeschlagen: Das Reparaturprogramm hat keine Ausgabedatei geschrieben.</translation>
    </message>
    <message>
        <source>

Finish</source>
        <translation>

Fertig</translation>
    </message>
</context>
<context>
    <name>ObjectActionPanel</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Extruder:</source>
        <translation>Extruder:</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Nothing selected</source>
        <translation>Nichts ausgewählt</translation>
    </message>
</context>
<context>
    <name>OwnSlicerSettings</name>
    <message>
        <source>%1 is not a profile (no JSON object)</source>
        <translation>%1 ist kein Profil (kein JSON-Objekt)</translation>
    </message>
    <message>
        <source>profile unusable: %1</source>
        <translation>Profil unbrauchbar: %1</translation>
    </message>
    <message>
        <source>no custom profile is chosen</source>
        <translation>kein eigenes Profil ausgewählt</translation>
    </message>
</context>
<context>
    <name>PrettyJsonWriter</name>
    <message>
        <source>%1: the document holds a number JSON cannot carry or nests deeper than %2 levels</source>
        <translation>%1: Das Dokument enthält eine Zahl, die JSON nicht darstellen kann, oder ist tiefer als %2 Ebenen verschachtelt</translation>
    </message>
</context>
<context>
    <name>PreviewInfoDialog</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Filament:</source>
        <translation>Filament:</translation>
    </message>
    <message>
        <source>Print Time:</source>
        <translation>Druckzeit:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Raft:</source>
        <translation>Raft:</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Stützstruktur:</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Print PreView</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>&lt;B&gt;Left %1cm %2g&lt;/B&gt;</source>
        <translation>&lt;B&gt;Links %L1 cm %L2 g&lt;/B&gt;</translation>
    </message>
    <message>
        <source>&lt;B&gt;Right %1cm %2g&lt;/B&gt;</source>
        <translation>&lt;B&gt;Rechts %L1 cm %L2 g&lt;/B&gt;</translation>
    </message>
    <message>
        <source>&lt;B&gt;About %1min&lt;/B&gt;</source>
        <translation>&lt;B&gt;Etwa %L1 min&lt;/B&gt;</translation>
    </message>
    <message>
        <source>No printer is connected.</source>
        <translation>Es ist kein Drucker verbunden.</translation>
    </message>
    <message>
        <source>The job could not be prepared for printing: %1</source>
        <translation>Der Auftrag konnte nicht für den Druck vorbereitet werden: %1</translation>
    </message>
    <message>
        <source>Export file</source>
        <translation>Datei exportieren</translation>
    </message>
    <message>
        <source>X3g Files(*.x3g);;GCode Files(*.gcode)</source>
        <translation>X3G-Dateien (*.x3g);;G-Code-Dateien (*.gcode)</translation>
    </message>
    <message>
        <source>Nothing was exported. Choose a file name ending in .x3g or .gcode.</source>
        <translation>Es wurde nichts exportiert. Wählen Sie einen Dateinamen, der auf .x3g oder .gcode endet.</translation>
    </message>
    <message>
        <source>The preview program could not be started: %1</source>
        <translation>Das Vorschauprogramm konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Kestrum was not found in %1</source>
        <translation>Kestrum wurde in %1 nicht gefunden</translation>
    </message>
    <message>
        <source>&lt;B&gt;No estimate could be made&lt;/B&gt;</source>
        <translation>&lt;B&gt;Es konnte keine Schätzung erstellt werden&lt;/B&gt;</translation>
    </message>
    <message>
        <source>no job folder could be made in the temporary folder: %1</source>
        <translation>im temporären Ordner konnte kein Auftragsordner angelegt werden: %1</translation>
    </message>
</context>
<context>
    <name>PrintProgressPanel</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Printing</source>
        <translation>Druck</translation>
    </message>
    <message>
        <source>slicing</source>
        <translation>Slicen</translation>
    </message>
    <message>
        <source>running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>%p%</source>
        <translation>%p %</translation>
    </message>
</context>
<context>
    <name>PrivateTemp</name>
    <message>
        <source>no temporary folder could be made in %1: %2</source>
        <translation>in %1 konnte kein temporärer Ordner angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>ProcessFailure</name>
    <message>
        <source>it crashed</source>
        <translation>es ist abgestürzt</translation>
    </message>
    <message>
        <source>it was ended by signal %1 (%2)</source>
        <translation>es wurde durch das Signal %1 (%2) beendet</translation>
    </message>
</context>
<context>
    <name>ProfileSummary</name>
    <message>
        <source>&lt;B&gt;On&lt;/B&gt;</source>
        <translation>&lt;B&gt;Ein&lt;/B&gt;</translation>
    </message>
    <message>
        <source>&lt;B&gt;Off&lt;/B&gt;</source>
        <translation>&lt;B&gt;Aus&lt;/B&gt;</translation>
    </message>
    <message>
        <source>Resolution: &lt;B&gt;%1mm&lt;/B&gt;</source>
        <translation>Auflösung: &lt;B&gt;%L1 mm&lt;/B&gt;</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Raft:</source>
        <translation>Raft:</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Stützstruktur:</translation>
    </message>
</context>
<context>
    <name>ScaleActionPanel</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>Uniform Scaling</source>
        <translation>Gleichmäßig skalieren</translation>
    </message>
    <message>
        <source>Maximum Size</source>
        <translation>Maximale Größe</translation>
    </message>
    <message>
        <source>Reset Scale</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>Slic3rSettings</name>
    <message>
        <source>Slic3r Setting</source>
        <translation>Slic3r-Einstellungen</translation>
    </message>
    <message>
        <source>Basic Setting:</source>
        <translation>Grundeinstellungen:</translation>
    </message>
    <message>
        <source>Layer height:</source>
        <translation>Schichthöhe:</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Infill density:</source>
        <translation>Fülldichte:</translation>
    </message>
    <message>
        <source>0%</source>
        <translation>0 %</translation>
    </message>
    <message>
        <source>5%</source>
        <translation>5 %</translation>
    </message>
    <message>
        <source>10%</source>
        <translation>10 %</translation>
    </message>
    <message>
        <source>15%</source>
        <translation>15 %</translation>
    </message>
    <message>
        <source>20%</source>
        <translation>20 %</translation>
    </message>
    <message>
        <source>25%</source>
        <translation>25 %</translation>
    </message>
    <message>
        <source>30%</source>
        <translation>30 %</translation>
    </message>
    <message>
        <source>40%</source>
        <translation>40 %</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50 %</translation>
    </message>
    <message>
        <source>60%</source>
        <translation>60 %</translation>
    </message>
    <message>
        <source>70%</source>
        <translation>70 %</translation>
    </message>
    <message>
        <source>80%</source>
        <translation>80 %</translation>
    </message>
    <message>
        <source>90%</source>
        <translation>90 %</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>Temperature:</source>
        <translation>Temperatur:</translation>
    </message>
    <message>
        <source> ℃</source>
        <translation> ℃</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Stützstruktur:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Geschwindigkeit:</translation>
    </message>
    <message>
        <source> mm/s</source>
        <translation> mm/s</translation>
    </message>
    <message>
        <source>Enable auto cooling:</source>
        <translation>Automatische Kühlung:</translation>
    </message>
    <message>
        <source>Advanced Setting &gt;&gt;</source>
        <translation>Erweiterte Einstellungen &gt;&gt;</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Druck</translation>
    </message>
    <message>
        <source>First layer height:</source>
        <translation>Höhe der ersten Schicht:</translation>
    </message>
    <message>
        <source>First layer speed:</source>
        <translation>Geschwindigkeit der ersten Schicht:</translation>
    </message>
    <message>
        <source>First layer temperature:</source>
        <translation>Temperatur der ersten Schicht:</translation>
    </message>
    <message>
        <source>First layer width:</source>
        <translation>Breite der ersten Schicht:</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Perimeters speed:</source>
        <translation>Geschwindigkeit der Umfänge:</translation>
    </message>
    <message>
        <source>Travel speed:</source>
        <translation>Geschwindigkeit bei Leerfahrt:</translation>
    </message>
    <message>
        <source>Support speed:</source>
        <translation>Geschwindigkeit der Stützstruktur:</translation>
    </message>
    <message>
        <source>Bridges speed:</source>
        <translation>Geschwindigkeit für Brücken:</translation>
    </message>
    <message>
        <source>Raft layers:</source>
        <translation>Raft-Schichten:</translation>
    </message>
    <message>
        <source>Fill pattern:</source>
        <translation>Füllmuster:</translation>
    </message>
    <message>
        <source>rectilinear</source>
        <translation>Geradlinig</translation>
    </message>
    <message>
        <source>line</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>concentric</source>
        <translation>Konzentrisch</translation>
    </message>
    <message>
        <source>honeycomb</source>
        <translation>Bienenwabe</translation>
    </message>
    <message>
        <source>3d honeycomb</source>
        <translation>3D-Bienenwabe</translation>
    </message>
    <message>
        <source>hilbert curve</source>
        <translation>Hilbertkurve</translation>
    </message>
    <message>
        <source>archimedean chords</source>
        <translation>Archimedische Sehnen</translation>
    </message>
    <message>
        <source>octagram spiral</source>
        <translation>Oktagramm-Spirale</translation>
    </message>
    <message>
        <source>Skirt loops:</source>
        <translation>Skirt-Umläufe:</translation>
    </message>
    <message>
        <source>Brim width:</source>
        <translation>Brim-Breite:</translation>
    </message>
    <message>
        <source>Overhang threshold:</source>
        <translation>Überhang-Schwellwert:</translation>
    </message>
    <message>
        <source> °</source>
        <translation> °</translation>
    </message>
    <message>
        <source>Pattern spacing:</source>
        <translation>Musterabstand:</translation>
    </message>
    <message>
        <source>Support pattern:</source>
        <translation>Stützmuster:</translation>
    </message>
    <message>
        <source>rectilinear grid</source>
        <translation>Geradliniges Gitter</translation>
    </message>
    <message>
        <source>pillars</source>
        <translation>Säulen</translation>
    </message>
    <message>
        <source>Contact Z distance:</source>
        <translation>Z-Abstand zum Modell:</translation>
    </message>
    <message>
        <source>0 (soluble)</source>
        <translation>0 (löslich)</translation>
    </message>
    <message>
        <source>0.2 (detachable)</source>
        <translation>0,2 (ablösbar)</translation>
    </message>
    <message>
        <source>Filament&amp;&amp;Printer</source>
        <translation>Filament &amp;&amp; Drucker</translation>
    </message>
    <message>
        <source>Filament diameter:</source>
        <translation>Filamentdurchmesser:</translation>
    </message>
    <message>
        <source>Extrusion multipler:</source>
        <translation>Extrusionsfaktor:</translation>
    </message>
    <message>
        <source>Disable fan for first:</source>
        <translation>Lüfter aus für die ersten:</translation>
    </message>
    <message>
        <source> layers</source>
        <translation> Schichten</translation>
    </message>
    <message>
        <source>Infill/perimeter over lap:</source>
        <translation>Überlappung Füllung/Umfang:</translation>
    </message>
    <message>
        <source>Default extrusion width:</source>
        <translation>Standard-Extrusionsbreite:</translation>
    </message>
    <message>
        <source>Infill extrusion width:</source>
        <translation>Extrusionsbreite der Füllung:</translation>
    </message>
    <message>
        <source>Perimeters extrusion width:</source>
        <translation>Extrusionsbreite der Umfänge:</translation>
    </message>
    <message>
        <source>Support extrusion width:</source>
        <translation>Extrusionsbreite der Stützstruktur:</translation>
    </message>
    <message>
        <source>Nozzle diameter:</source>
        <translation>Düsendurchmesser:</translation>
    </message>
    <message>
        <source>Z offset:</source>
        <translation>Z-Versatz:</translation>
    </message>
    <message>
        <source>Retract length:</source>
        <translation>Rückzugslänge:</translation>
    </message>
    <message>
        <source>Retract speed:</source>
        <translation>Rückzugsgeschwindigkeit:</translation>
    </message>
    <message>
        <source>Restart extra length:</source>
        <translation>Zusätzliche Länge beim Neustart:</translation>
    </message>
    <message>
        <source>Lift Z:</source>
        <translation>Z anheben:</translation>
    </message>
    <message>
        <source>XY size compensation:</source>
        <translation>XY-Größenausgleich:</translation>
    </message>
    <message>
        <source>Seam position:</source>
        <translation>Nahtposition:</translation>
    </message>
    <message>
        <source>random</source>
        <translation>Zufällig</translation>
    </message>
    <message>
        <source>nearest</source>
        <translation>Nächstgelegen</translation>
    </message>
    <message>
        <source>aligned</source>
        <translation>Ausgerichtet</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>The infill density must be a number from 0 to 100.</source>
        <translation>Die Fülldichte muss eine Zahl von 0 bis 100 sein.</translation>
    </message>
    <message>
        <source>The Slic3r settings could not be saved to %1: %2</source>
        <translation>Die Slic3r-Einstellungen konnten nicht in %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>Slice3rConfig</name>
    <message>
        <source>No machine type is selected.</source>
        <translation>Es ist kein Gerätetyp ausgewählt.</translation>
    </message>
    <message>
        <source>No Slic3r settings for %1: %2 is missing.</source>
        <translation>Keine Slic3r-Einstellungen für %1: %2 fehlt.</translation>
    </message>
</context>
<context>
    <name>Slice3rGCodeConvert</name>
    <message>
        <source>Slic3r could not be started: %1</source>
        <translation>Slic3r konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>the program was not found</source>
        <translation>das Programm wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Slic3r failed with exit code %1.</source>
        <translation>Slic3r endete mit dem Fehlercode %1.</translation>
    </message>
    <message>
        <source>Slic3r wrote no G-code.</source>
        <translation>Slic3r hat keinen G-Code geschrieben.</translation>
    </message>
    <message>
        <source>Slicing was stopped.</source>
        <translation>Das Slicen wurde abgebrochen.</translation>
    </message>
    <message>
        <source>no temporary folder for its run: %1</source>
        <translation>kein temporärer Ordner für seinen Lauf: %1</translation>
    </message>
    <message>
        <source>Slic3r stopped unexpectedly: %1.</source>
        <translation>Slic3r wurde unerwartet beendet: %1.</translation>
    </message>
    <message>
        <source>Slic3r failed with exit code %1: %2</source>
        <translation>Slic3r endete mit dem Fehlercode %1: %2</translation>
    </message>
    <message>
        <source>Slic3r wrote no G-code: %1</source>
        <translation>Slic3r hat keinen G-Code geschrieben: %1</translation>
    </message>
</context>
<context>
    <name>SlicerRegistry</name>
    <message>
        <source>no slicer engine is named %1</source>
        <translation>es gibt keinen Slicer namens %1</translation>
    </message>
</context>
<context>
    <name>SlicerSlic3r</name>
    <message>
        <source>A slicing run is already in progress.</source>
        <translation>Es läuft bereits ein Slicing-Vorgang.</translation>
    </message>
    <message>
        <source>No models to slice.</source>
        <translation>Keine Modelle zum Slicen.</translation>
    </message>
    <message>
        <source>Slicing was stopped.</source>
        <translation>Das Slicen wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The temporary G-code file could not be created: %1</source>
        <translation>Die temporäre G-Code-Datei konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>The temporary X3G file could not be created: %1</source>
        <translation>Die temporäre X3G-Datei konnte nicht angelegt werden: %1</translation>
    </message>
</context>
<context>
    <name>TolvexUpdate</name>
    <message>
        <source>No update server is configured.</source>
        <translation>Es ist kein Update-Server eingerichtet.</translation>
    </message>
    <message>
        <source>The update server sent more than expected.</source>
        <translation>Der Update-Server hat mehr Daten gesendet als erwartet.</translation>
    </message>
    <message>
        <source>The update server redirected to %1, which is refused.</source>
        <translation>Der Update-Server hat auf %1 umgeleitet; das wird abgelehnt.</translation>
    </message>
    <message>
        <source>The update server answered with HTTP status %1.</source>
        <translation>Der Update-Server hat mit dem HTTP-Status %1 geantwortet.</translation>
    </message>
    <message>
        <source>The update server could not be reached: %1</source>
        <translation>Der Update-Server ist nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>The file could not be saved.</source>
        <translation>Die Datei konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The version information from the update server could not be read.</source>
        <translation>Die Versionsangaben des Update-Servers konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The installer was not opened: %1 can no longer be read.</source>
        <translation>Das Installationsprogramm wurde nicht geöffnet: %1 kann nicht mehr gelesen werden.</translation>
    </message>
    <message>
        <source>The installer was not opened: no publisher key is configured (%1).</source>
        <translation>Das Installationsprogramm wurde nicht geöffnet: Es ist kein Herausgeberschlüssel eingerichtet (%1).</translation>
    </message>
    <message>
        <source>The installer was not opened: %1 is not an Ed25519 public key.</source>
        <translation>Das Installationsprogramm wurde nicht geöffnet: %1 ist kein öffentlicher Ed25519-Schlüssel.</translation>
    </message>
    <message>
        <source>The installer was not opened: its signature does not match the publisher key.</source>
        <translation>Das Installationsprogramm wurde nicht geöffnet: Seine Signatur passt nicht zum Herausgeberschlüssel.</translation>
    </message>
    <message>
        <source>The installer could not be opened: no program is set up to open %1.</source>
        <translation>Das Installationsprogramm konnte nicht geöffnet werden: Kein Programm ist zum Öffnen von %1 eingerichtet.</translation>
    </message>
    <message>
        <source>The installer was not opened: no private copy of it could be made in %1.</source>
        <translation>Das Installationsprogramm wurde nicht geöffnet: In %1 konnte keine private Kopie davon angelegt werden.</translation>
    </message>
</context>
<context>
    <name>TqModelNodeDecorator</name>
    <message>
        <source>%1 has no mesh</source>
        <translation>%1 hat kein Modellnetz</translation>
    </message>
</context>
<context>
    <name>TurnActionPanel</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>+90°</source>
        <translation>+90°</translation>
    </message>
    <message>
        <source>-90°</source>
        <translation>-90°</translation>
    </message>
    <message>
        <source> °</source>
        <translation> °</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>Lay Flat</source>
        <translation>Flach hinlegen</translation>
    </message>
    <message>
        <source>Reset Rotation</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>VersionUpdateDialog</name>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Checking new version...</source>
        <translation>Neue Version wird gesucht …</translation>
    </message>
    <message>
        <source>Find the new version, whether to download?</source>
        <translation>Eine neue Version wurde gefunden. Herunterladen?</translation>
    </message>
    <message>
        <source>Automatically check for updates</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>Erneut suchen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Error! Please try again</source>
        <translation>Fehler! Bitte versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>No new version</source>
        <translation>Keine neue Version</translation>
    </message>
    <message>
        <source>Find the new version %1, whether to download?</source>
        <translation>Neue Version %1 gefunden. Herunterladen?</translation>
    </message>
    <message>
        <source>The check for updates failed.</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The check for updates failed. %1</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen. %1</translation>
    </message>
    <message>
        <source>New version is downloaded to %1, click Update to exit Tolvex and update</source>
        <translation>Die neue Version wurde nach %1 heruntergeladen. Klicken Sie auf „Aktualisieren“, um Tolvex zu beenden und zu aktualisieren</translation>
    </message>
    <message>
        <source>Downloading new version...</source>
        <translation>Neue Version wird heruntergeladen …</translation>
    </message>
    <message>
        <source>%p%</source>
        <translation>%p %</translation>
    </message>
</context>
<context>
    <name>ViewActionPanel</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
</context>
<context>
    <name>WorkspaceScene</name>
    <message>
        <source>3D view unavailable: OpenGL could not be initialised</source>
        <translation>3D-Ansicht nicht verfügbar: OpenGL konnte nicht eingerichtet werden</translation>
    </message>
    <message>
        <source>the plate holds no models</source>
        <translation>auf der Druckplatte liegen keine Modelle</translation>
    </message>
    <message>
        <source>the bundle tool could not be started</source>
        <translation>das Bündelwerkzeug konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the bundle tool stopped unexpectedly</source>
        <translation>das Bündelwerkzeug wurde unerwartet beendet</translation>
    </message>
    <message>
        <source>the bundle tool failed with exit code %1</source>
        <translation>das Bündelwerkzeug endete mit dem Fehlercode %1</translation>
    </message>
    <message>
        <source>the bundle tool wrote no bundle</source>
        <translation>das Bündelwerkzeug hat kein Bündel geschrieben</translation>
    </message>
</context>
<context>
    <name>X3GConvert</name>
    <message>
        <source>gpx did not finish within %1 s and was stopped</source>
        <translation>gpx ist nicht innerhalb von %L1 s fertig geworden und wurde beendet</translation>
    </message>
    <message>
        <source>gpx failed with exit code %1</source>
        <translation>gpx endete mit dem Fehlercode %1</translation>
    </message>
    <message>
        <source>no current machine type</source>
        <translation>kein aktueller Gerätetyp</translation>
    </message>
    <message>
        <source>gpx wrote no output</source>
        <translation>gpx hat keine Ausgabe geschrieben</translation>
    </message>
    <message>
        <source>gpx step needs the G-code and the X3G path</source>
        <translation>der gpx-Schritt braucht den G-Code- und den X3G-Pfad</translation>
    </message>
    <message>
        <source>gpx could not be started: %1</source>
        <translation>gpx konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>gpx crashed: %1</source>
        <translation>gpx ist abgestürzt: %1</translation>
    </message>
    <message>
        <source>gpx failed with exit code %1: %2</source>
        <translation>gpx endete mit dem Fehlercode %1: %2</translation>
    </message>
    <message>
        <source>the program was not found</source>
        <translation>das Programm wurde nicht gefunden</translation>
    </message>
    <message>
        <source>no temporary folder for gpx: %1</source>
        <translation>kein temporärer Ordner für gpx: %1</translation>
    </message>
</context>
<context>
    <name>moveActionPanel</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>On Platform</source>
        <translation>Auf die Platte</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Zentrieren</translation>
    </message>
    <message>
        <source>Reset position</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
</TS>
