<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the graph views: the delta-EV legend's block titles and the table's language code,
  which says whether the titles are set tight. One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="00000">
        <source>ENG</source>
        <translation>ENG</translation>
    </message>
    <message id="00118">
        <source>CPP</source>
        <translation>CPP</translation>
    </message>
    <message id="00119">
        <source>DRP</source>
        <translation>DRP</translation>
    </message>
    <message id="00121">
        <source>DRM</source>
        <translation>DRM</translation>
    </message>
    <message id="00122">
        <source>CPM</source>
        <translation>CPM</translation>
    </message>
    <message id="00139">
        <source>CR</source>
        <translation>CR</translation>
    </message>
    <message id="00140">
        <source>DR</source>
        <translation>DR</translation>
    </message>
</context>
</TS>
