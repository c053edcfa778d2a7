<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the meter settings editor: the progress sheet's lines while custom or user
  settings are written and its result pages, the user tab's notice, and the mark of a row
  the meter did not report. One <message> per ID, kept in ID order; source and translation
  hold the same text.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="07015">
        <source>Writing the custom settings to the meter…</source>
        <translation>Writing the custom settings to the meter…</translation>
    </message>
    <message id="07017">
        <source>The custom settings have been written to the meter.</source>
        <translation>The custom settings have been written to the meter.</translation>
    </message>
    <message id="07019">
        <source>The custom settings could not be written to the meter. Read the meter again before you change them.</source>
        <translation>The custom settings could not be written to the meter. Read the meter again before you change them.</translation>
    </message>
    <message id="07021">
        <source>Writing the user settings to the meter…</source>
        <translation>Writing the user settings to the meter…</translation>
    </message>
    <message id="07023">
        <source>The user settings have been written to the meter.</source>
        <translation>The user settings have been written to the meter.</translation>
    </message>
    <message id="07025">
        <source>The user settings could not be written to the meter. Read the meter again before you change them.</source>
        <translation>The user settings could not be written to the meter. Read the meter again before you change them.</translation>
    </message>
    <message id="07090">
        <source>This meter has no user settings.</source>
        <translation>This meter has no user settings.</translation>
    </message>
    <message id="07091">
        <source>The meter did not report this setting; its default is shown.</source>
        <translation>The meter did not report this setting; its default is shown.</translation>
    </message>
</context>
</TS>
