<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Velflash's own texts: its window, set-up sheet and alerts.
  One <message> per ID, kept in ID order; source and translation hold the same text.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="00010">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="07027">
        <source>More than one meter is connected. Connect only the meter to update.</source>
        <translation>More than one meter is connected. Connect only the meter to update.</translation>
    </message>
    <message id="20000">
        <source>Velflash</source>
        <translation>Velflash</translation>
    </message>
    <message id="50000">
        <source>Velflash (%1)</source>
        <translation>Velflash (%1)</translation>
    </message>
    <message id="50001">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="50002">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="50003">
        <source>Set Up</source>
        <translation>Set Up</translation>
    </message>
    <message id="50004">
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message id="50010">
        <source>Choose the firmware files with Set Up, then click Start.</source>
        <translation>Choose the firmware files with Set Up, then click Start.</translation>
    </message>
    <message id="50011">
        <source>Preparing the firmware update of the meter. Keep the meter connected.</source>
        <translation>Preparing the firmware update of the meter. Keep the meter connected.</translation>
    </message>
    <message id="50012">
        <source>Writing the radio module firmware. Do not disconnect the meter.</source>
        <translation>Writing the radio module firmware. Do not disconnect the meter.</translation>
    </message>
    <message id="50014">
        <source>Writing the firmware. Do not disconnect the meter.</source>
        <translation>Writing the firmware. Do not disconnect the meter.</translation>
    </message>
    <message id="50015">
        <source>The update of the %1 is finished.</source>
        <translation>The update of the %1 is finished.</translation>
    </message>
    <message id="50016">
        <source>Meter version: %1
New version: %2 (%3)</source>
        <translation>Meter version: %1
New version: %2 (%3)</translation>
    </message>
    <message id="50017">
        <source>Version %1 (%2) is now in the meter.</source>
        <translation>Version %1 (%2) is now in the meter.</translation>
    </message>
    <message id="50100">
        <source>The firmware could not be downloaded from the update server.</source>
        <translation>The firmware could not be downloaded from the update server.</translation>
    </message>
    <message id="50101">
        <source>The update of the %1 failed.</source>
        <translation>The update of the %1 failed.</translation>
    </message>
    <message id="50103">
        <source>The connected meter does not match the firmware files.</source>
        <translation>The connected meter does not match the firmware files.</translation>
    </message>
    <message id="50104">
        <source>The firmware file cannot be read.</source>
        <translation>The firmware file cannot be read.</translation>
    </message>
    <message id="50105">
        <source>The meter cannot be opened.</source>
        <translation>The meter cannot be opened.</translation>
    </message>
    <message id="50106">
        <source>The meter does not answer.</source>
        <translation>The meter does not answer.</translation>
    </message>
    <message id="50107">
        <source>Writing the firmware into the meter failed (Q-612).</source>
        <translation>Writing the firmware into the meter failed (Q-612).</translation>
    </message>
    <message id="50111">
        <source>Writing the firmware into the meter failed.</source>
        <translation>Writing the firmware into the meter failed.</translation>
    </message>
    <message id="50113">
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message id="50114">
        <source>Firmware file:</source>
        <translation>Firmware file:</translation>
    </message>
    <message id="50120">
        <source>Application:</source>
        <translation>Application:</translation>
    </message>
    <message id="50121">
        <source>Loader:</source>
        <translation>Loader:</translation>
    </message>
    <message id="50122">
        <source>Loader updater:</source>
        <translation>Loader updater:</translation>
    </message>
    <message id="50123">
        <source>The loader and the loader updater need all three radio module files.</source>
        <translation>The loader and the loader updater need all three radio module files.</translation>
    </message>
    <message id="50124">
        <source>Radio module files</source>
        <translation>Radio module files</translation>
    </message>
    <message id="About">
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message id="50125">
        <source>The firmware could not be downloaded: the proxy server refused the user name or password. Check the proxy settings in Velmora.</source>
        <translation>The firmware could not be downloaded: the proxy server refused the user name or password. Check the proxy settings in Velmora.</translation>
    </message>
    <message id="50126">
        <source>The firmware could not be downloaded: the update server redirected the request to another address, which is not followed.</source>
        <translation>The firmware could not be downloaded: the update server redirected the request to another address, which is not followed.</translation>
    </message>
    <message id="50127">
        <source>The firmware could not be downloaded: the update server answered with an error. Try again later.</source>
        <translation>The firmware could not be downloaded: the update server answered with an error. Try again later.</translation>
    </message>
</context>
</TS>
