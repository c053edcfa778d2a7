<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the wizard's shot pages: the exposure sheet and the note on a photograph that
  cannot be read. One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="03070">
        <source>This photograph could not be read.</source>
        <translation>This photograph could not be read.</translation>
    </message>
    <message id="03071">
        <source>File:</source>
        <translation>File:</translation>
    </message>
    <message id="03072">
        <source>ISO:</source>
        <translation>ISO:</translation>
    </message>
    <message id="03073">
        <source>Shutter speed:</source>
        <translation>Shutter speed:</translation>
    </message>
    <message id="03074">
        <source>Aperture:</source>
        <translation>Aperture:</translation>
    </message>
    <message id="03075">
        <source>Frame rate:</source>
        <translation>Frame rate:</translation>
    </message>
    <message id="03076">
        <source>Open angle:</source>
        <translation>Open angle:</translation>
    </message>
    <message id="03077">
        <source>The photograph does not say how it was exposed. Choose the settings it was taken with; Cancel leaves it out.</source>
        <translation>The photograph does not say how it was exposed. Choose the settings it was taken with; Cancel leaves it out.</translation>
    </message>
    <message id="03078">
        <source>This file is not a photograph that can be read. It is left out; choose another shot.</source>
        <translation>This file is not a photograph that can be read. It is left out; choose another shot.</translation>
    </message>
</context>
</TS>
