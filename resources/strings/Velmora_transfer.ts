<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the meter flows of the main window (transfer, backup, restore, reset) and of the
  backup viewer. One <message> per ID, kept in ID order; source and translation hold the same text.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="01173">
        <source>Backup File</source>
        <translation>Backup File</translation>
    </message>
    <message id="07001">
        <source>Writing to the meter…</source>
        <translation>Writing to the meter…</translation>
    </message>
    <message id="07006">
        <source>Writing to the meter has finished.</source>
        <translation>Writing to the meter has finished.</translation>
    </message>
    <message id="07008">
        <source>The backup has been read from the meter. Choose where to save it.</source>
        <translation>The backup has been read from the meter. Choose where to save it.</translation>
    </message>
    <message id="07051">
        <source>Send the profiles of the transfer slots to the meter? The meter's profiles in those slots will be replaced.</source>
        <translation>Send the profiles of the transfer slots to the meter? The meter's profiles in those slots will be replaced.</translation>
    </message>
    <message id="07052">
        <source>Reset the meter's profiles to the factory profiles? Every profile in the meter will be replaced.</source>
        <translation>Reset the meter's profiles to the factory profiles? Every profile in the meter will be replaced.</translation>
    </message>
    <message id="07060">
        <source>The profiles were not sent: the meter's setting name is not known. Connect the meter again and let it be read, then send again.</source>
        <translation>The profiles were not sent: the meter's setting name is not known. Connect the meter again and let it be read, then send again.</translation>
    </message>
    <message id="07061">
        <source>The backup was saved, but a backup file cannot hold some slot names as they are. They were saved as the backup will show them. Slots:</source>
        <translation>The backup was saved, but a backup file cannot hold some slot names as they are. They were saved as the backup will show them. Slots:</translation>
    </message>
    <message id="07062">
        <source>The backup file was not read, so nothing was sent to the meter. The meter is unchanged.</source>
        <translation>The backup file was not read, so nothing was sent to the meter. The meter is unchanged.</translation>
    </message>
    <message id="07063">
        <source>Slot %1 holds a value a backup file cannot hold. Nothing was written.</source>
        <translation>Slot %1 holds a value a backup file cannot hold. Nothing was written.</translation>
    </message>
    <message id="07064">
        <source>The meter is connected, but this user may not open it: its access rule is not installed. Choose “Install meter access rule…” in the Option menu and give your password; Velmora then reads the meter without unplugging it.</source>
        <translation>The meter is connected, but this user may not open it: its access rule is not installed. Choose “Install meter access rule…” in the Option menu and give your password; Velmora then reads the meter without unplugging it.</translation>
    </message>
    <message id="07065">
        <source>The meter is connected, but this user may not open it. Choose “Install meter access rule…” in the Option menu.</source>
        <translation>The meter is connected, but this user may not open it. Choose “Install meter access rule…” in the Option menu.</translation>
    </message>
    <message id="07070">
        <source>Profile:</source>
        <translation>Profile:</translation>
    </message>
    <message id="07071">
        <source>Light source:</source>
        <translation>Light source:</translation>
    </message>
    <message id="07072">
        <source>Metering:</source>
        <translation>Metering:</translation>
    </message>
    <message id="07073">
        <source>Return</source>
        <translation>Return</translation>
    </message>
    <message id="07074">
        <source>Page Setup…</source>
        <translation>Page Setup…</translation>
    </message>
    <message id="07075">
        <source>Print Preview…</source>
        <translation>Print Preview…</translation>
    </message>
    <message id="07076">
        <source>Print…</source>
        <translation>Print…</translation>
    </message>
    <message id="07080">
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message id="07081">
        <source>Centre</source>
        <translation>Centre</translation>
    </message>
    <message id="07082">
        <source>CPM</source>
        <translation>CPM</translation>
    </message>
    <message id="07083">
        <source>DRM</source>
        <translation>DRM</translation>
    </message>
    <message id="07084">
        <source>DRP</source>
        <translation>DRP</translation>
    </message>
    <message id="07085">
        <source>CPP</source>
        <translation>CPP</translation>
    </message>
</context>
</TS>
