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
    <message id="10009">
        <source>The guide Velmora_Guide.pdf cannot be found.</source>
        <translation>The guide Velmora_Guide.pdf cannot be found.</translation>
    </message>
    <message id="20000">
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
