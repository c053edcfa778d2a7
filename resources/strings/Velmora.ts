<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Velmora's strings table: the text of every message ID, in English.
  One <message> per ID, kept in ID order; source and translation hold the same text.
  Compiled to Velmora.qm by lrelease -idbased at build time.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="07027">
        <source>More than one meter is connected. Connect only one meter.</source>
        <translation>More than one meter is connected. Connect only one meter.</translation>
    </message>
    <message id="07100">
        <source>Velmora backup file Q-612</source>
        <translation>Velmora backup file Q-612</translation>
    </message>
    <message id="07101">
        <source>Slot No.</source>
        <translation>Slot No.</translation>
    </message>
    <message id="07102">
        <source>Profile name</source>
        <translation>Profile name</translation>
    </message>
    <message id="07103">
        <source>,Incident light,,,,,,,,,,Reflected light,,,,,,,,,</source>
        <translation>,Incident light,,,,,,,,,,Reflected light,,,,,,,,,</translation>
    </message>
    <message id="07104">
        <source>,Continuous light,,,,,Flash,,,,,Continuous light,,,,,Flash,,,,</source>
        <translation>,Continuous light,,,,,Flash,,,,,Continuous light,,,,,Flash,,,,</translation>
    </message>
    <message id="07105">
        <source>ISO,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP</source>
        <translation>ISO,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP</translation>
    </message>
    <message id="07144">
        <source>Velmora backup file Q-314</source>
        <translation>Velmora backup file Q-314</translation>
    </message>
    <message id="07199">
        <source>Velmora backup file Q-905</source>
        <translation>Velmora backup file Q-905</translation>
    </message>
    <message id="10009">
        <source>The guide Velmora_Guide.pdf cannot be found.</source>
        <translation>The guide Velmora_Guide.pdf cannot be found.</translation>
    </message>
    <message id="20000">
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message id="20007">
        <source>The file name is too long or holds characters that cannot be used. Use at most 31 plain ASCII characters.</source>
        <translation>The file name is too long or holds characters that cannot be used. Use at most 31 plain ASCII characters.</translation>
    </message>
    <message id="20008">
        <source>The file holds a value that is not a number or lies outside its range.</source>
        <translation>The file holds a value that is not a number or lies outside its range.</translation>
    </message>
    <message id="20009">
        <source>The file cannot be read as a backup file.</source>
        <translation>The file cannot be read as a backup file.</translation>
    </message>
    <message id="20010">
        <source>The backup file cannot be written.</source>
        <translation>The backup file cannot be written.</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
