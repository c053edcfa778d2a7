<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the printed pages and their preview: the pages' header, value and legend titles, the
  axis titles, the table's light-source and metering texts and column titles, and the preview
  window's title and buttons. One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="00106">
        <source>Continuous light</source>
        <translation>Continuous light</translation>
    </message>
    <message id="00107">
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message id="00109">
        <source>Incident light</source>
        <translation>Incident light</translation>
    </message>
    <message id="00110">
        <source>Reflected light</source>
        <translation>Reflected light</translation>
    </message>
    <message id="00114">
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message id="00146">
        <source>Centre</source>
        <translation>Centre</translation>
    </message>
    <message id="04700">
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message id="04701">
        <source>Light source</source>
        <translation>Light source</translation>
    </message>
    <message id="04702">
        <source>Metering</source>
        <translation>Metering</translation>
    </message>
    <message id="04704">
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message id="04705">
        <source>Delta EV</source>
        <translation>Delta EV</translation>
    </message>
    <message id="04707">
        <source>Exposure difference (EV)</source>
        <translation>Exposure difference (EV)</translation>
    </message>
    <message id="04708">
        <source>Output level</source>
        <translation>Output level</translation>
    </message>
    <message id="04709">
        <source>One profile at several ISO speeds</source>
        <translation>One profile at several ISO speeds</translation>
    </message>
    <message id="04710">
        <source>Several profiles at one ISO speed</source>
        <translation>Several profiles at one ISO speed</translation>
    </message>
    <message id="04711">
        <source>Measured</source>
        <translation>Measured</translation>
    </message>
    <message id="04712">
        <source>Calculated</source>
        <translation>Calculated</translation>
    </message>
    <message id="04713">
        <source>Print Preview</source>
        <translation>Print Preview</translation>
    </message>
    <message id="04714">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="04715">
        <source>Help</source>
        <translation>Help</translation>
    </message>
</context>
</TS>
