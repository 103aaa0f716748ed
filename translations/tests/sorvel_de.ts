<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small German catalogue for the tests: a text of the welcome page and two counted texts. -->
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
</TS>
