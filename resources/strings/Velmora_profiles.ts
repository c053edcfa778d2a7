<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the profile windows: the comparison windows and what the profile windows share.
  One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="00128">
        <source>Calculated curve</source>
        <translation>Calculated curve</translation>
    </message>
    <message id="08100">
        <source>Profile Viewer</source>
        <translation>Profile Viewer</translation>
    </message>
    <message id="08101">
        <source>Profile:</source>
        <translation>Profile:</translation>
    </message>
    <message id="08102">
        <source>Light source:</source>
        <translation>Light source:</translation>
    </message>
    <message id="08103">
        <source>Metering:</source>
        <translation>Metering:</translation>
    </message>
    <message id="08104">
        <source>ISO speed:</source>
        <translation>ISO speed:</translation>
    </message>
    <message id="08105">
        <source>Graph</source>
        <translation>Graph</translation>
    </message>
    <message id="08106">
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message id="08107">
        <source>Delta EV</source>
        <translation>Delta EV</translation>
    </message>
    <message id="08108">
        <source>Measured curve</source>
        <translation>Measured curve</translation>
    </message>
    <message id="08109">
        <source>Values by ISO</source>
        <translation>Values by ISO</translation>
    </message>
    <message id="08110">
        <source>Continuous light</source>
        <translation>Continuous light</translation>
    </message>
    <message id="08111">
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message id="08112">
        <source>Incident light</source>
        <translation>Incident light</translation>
    </message>
    <message id="08113">
        <source>Reflected light</source>
        <translation>Reflected light</translation>
    </message>
    <message id="08120">
        <source>Back to Main Window</source>
        <translation>Back to Main Window</translation>
    </message>
    <message id="08121">
        <source>Page Setup...</source>
        <translation>Page Setup...</translation>
    </message>
    <message id="08122">
        <source>Print Preview...</source>
        <translation>Print Preview...</translation>
    </message>
    <message id="08123">
        <source>Print...</source>
        <translation>Print...</translation>
    </message>
    <message id="08124">
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message id="08130">
        <source>Profiles</source>
        <translation>Profiles</translation>
    </message>
    <message id="08131">
        <source>Profiles at this ISO speed:</source>
        <translation>Profiles at this ISO speed:</translation>
    </message>
    <message id="08132">
        <source>ISO Speeds</source>
        <translation>ISO Speeds</translation>
    </message>
    <message id="08133">
        <source>ISO speeds of this profile:</source>
        <translation>ISO speeds of this profile:</translation>
    </message>
    <message id="08134">
        <source>Curves of the chosen profiles</source>
        <translation>Curves of the chosen profiles</translation>
    </message>
    <message id="08135">
        <source>Curves at the chosen ISO speeds</source>
        <translation>Curves at the chosen ISO speeds</translation>
    </message>
    <message id="08140">
        <source>Profile Comparison</source>
        <translation>Profile Comparison</translation>
    </message>
</context>
</TS>
