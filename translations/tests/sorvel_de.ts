<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small German catalogue for the tests: a text of the welcome page, two counted texts and some texts of
     the command line. -->
<TS version="2.1" language="de">
<context>
    <name>WelcomePage</name>
    <message>
        <source>Welcome to Sorvel</source>
        <translation>Willkommen bei Sorvel</translation>
    </message>
</context>
<context>
    <name>TrackList</name>
    <message numerus="yes">
        <source>%n track(s) · %1</source>
        <translation>
            <numerusform>%n Titel · %1</numerusform>
            <numerusform>%n Titel · %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Duration</name>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Sorvel plays the music libraries of a Jellyfin server.</source>
        <translation>Sorvel spielt die Musikbibliotheken eines Jellyfin-Servers.</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
</context>
<context>
    <name>Verbs</name>
    <message>
        <source>%1 has no option %2</source>
        <translation>%1 kennt keine Option %2</translation>
    </message>
</context>
</TS>
