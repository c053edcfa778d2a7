<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the manual-entry window and the profile editor. One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="05004">
        <source>Discard Changes</source>
        <translation>Discard Changes</translation>
    </message>
    <message id="08200">
        <source>Manual Profile Entry</source>
        <translation>Manual Profile Entry</translation>
    </message>
    <message id="08201">
        <source>Meter values in EV from the centre (drag a handle, or type into the table):</source>
        <translation>Meter values in EV from the centre (drag a handle, or type into the table):</translation>
    </message>
    <message id="08202">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="08210">
        <source>Profile Editor</source>
        <translation>Profile Editor</translation>
    </message>
    <message id="08211">
        <source>This profile has changes that have not been saved. Save them into the profile, save them as a new profile, or discard them?</source>
        <translation>This profile has changes that have not been saved. Save them into the profile, save them as a new profile, or discard them?</translation>
    </message>
    <message id="08212">
        <source>Save As...</source>
        <translation>Save As...</translation>
    </message>
    <message id="08213">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="08214">
        <source>Type a level or a delta EV and press Return, or drag a marker on the graph.</source>
        <translation>Type a level or a delta EV and press Return, or drag a marker on the graph.</translation>
    </message>
</context>
</TS>
