<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message><source>File</source><translation>Datei</translation></message>
    <message><source>Edit</source><translation>Bearbeiten</translation></message>
    <message><source>View</source><translation>Ansicht</translation></message>
    <message><source>Device</source><translation>Gerät</translation></message>
    <message><source>Tool</source><translation>Werkzeug</translation></message>
    <message><source>Help</source><translation>Hilfe</translation></message>
    <message><source>Examples</source><translation>Beispiele</translation></message>
    <message><source>Recent</source><translation>Zuletzt geöffnet</translation></message>
    <message><source>New</source><translation>Neu</translation></message>
    <message><source>Open </source><translation>Öffnen</translation></message>
    <message><source>Add</source><translation>Hinzufügen</translation></message>
    <message><source>Save</source><translation>Speichern</translation></message>
    <message><source>Setting</source><translation>Einstellungen</translation></message>
    <message><source>Export</source><translation>Exportieren</translation></message>
    <message><source>Print</source><translation>Drucken</translation></message>
    <message><source>Duplicate</source><translation>Duplizieren</translation></message>
    <message><source>Delete</source><translation>Löschen</translation></message>
    <message><source>Select All</source><translation>Alles auswählen</translation></message>
    <message><source>Deselect All</source><translation>Auswahl aufheben</translation></message>
    <message><source>Online Help</source><translation>Online-Hilfe</translation></message>
    <message><source>Check for Updates</source><translation>Nach Updates suchen</translation></message>
    <message><source>About</source><translation>Über</translation></message>
    <message><source>Are you sure you want to exit Tolvex?</source><translation>Möchten Sie Tolvex wirklich beenden?</translation></message>
    <message><source>A print is running. Exit Tolvex and cancel the print?</source><translation>Ein Druck läuft. Tolvex beenden und den Druck abbrechen?</translation></message>
</context>
</TS>
