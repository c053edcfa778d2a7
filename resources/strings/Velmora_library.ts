<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The texts of the profile library, its sheets and its alerts. -->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="00010">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="00011">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="00132">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="00143">
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message id="00144">
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
    <message id="00145">
        <source>Replace All</source>
        <translation>Replace All</translation>
    </message>
    <message id="01022">
        <source>(empty)</source>
        <translation>(empty)</translation>
    </message>
    <message id="05002">
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message id="06002">
        <source>Select a profile.</source>
        <translation>Select a profile.</translation>
    </message>
    <message id="06003">
        <source>Enter a name for the profile, or pick one from the list.</source>
        <translation>Enter a name for the profile, or pick one from the list.</translation>
    </message>
    <message id="06006">
        <source>Select the profile to move to the Trash.</source>
        <translation>Select the profile to move to the Trash.</translation>
    </message>
    <message id="06008">
        <source>Select the profile to rename.</source>
        <translation>Select the profile to rename.</translation>
    </message>
    <message id="06024">
        <source> already exists in the profile library.</source>
        <translation> already exists in the profile library.</translation>
    </message>
    <message id="06025">
        <source> already exists in the chosen folder.</source>
        <translation> already exists in the chosen folder.</translation>
    </message>
    <message id="06026">
        <source>The profile could not be converted into a version 2 file.</source>
        <translation>The profile could not be converted into a version 2 file.</translation>
    </message>
    <message id="06027">
        <source>The profile was typed in by hand and cannot be exported as a version 2 file.</source>
        <translation>The profile was typed in by hand and cannot be exported as a version 2 file.</translation>
    </message>
    <message id="06050">
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message id="06051">
        <source>Version 3 (this release)</source>
        <translation>Version 3 (this release)</translation>
    </message>
    <message id="06052">
        <source>Version 2 (earlier releases)</source>
        <translation>Version 2 (earlier releases)</translation>
    </message>
    <message id="06053">
        <source>File version:</source>
        <translation>File version:</translation>
    </message>
    <message id="10001">
        <source>A profile of this name already exists. Do you want to replace it?</source>
        <translation>A profile of this name already exists. Do you want to replace it?</translation>
    </message>
    <message id="10002">
        <source>A profile name can have at most 31 characters, all of them plain ASCII.</source>
        <translation>A profile name can have at most 31 characters, all of them plain ASCII.</translation>
    </message>
    <message id="10003">
        <source>A profile of this name already exists, or the profile could not be renamed.</source>
        <translation>A profile of this name already exists, or the profile could not be renamed.</translation>
    </message>
    <message id="10011">
        <source>This name cannot be used for a profile.</source>
        <translation>This name cannot be used for a profile.</translation>
    </message>
    <message id="10013">
        <source>A profile name cannot contain any of these characters:</source>
        <translation>A profile name cannot contain any of these characters:</translation>
    </message>
    <message id="10016">
        <source>This file cannot be imported: its name cannot be the name of a profile.</source>
        <translation>This file cannot be imported: its name cannot be the name of a profile.</translation>
    </message>
    <message id="10017">
        <source>The profile could not be moved to the Trash.</source>
        <translation>The profile could not be moved to the Trash.</translation>
    </message>
    <message id="20003">
        <source>The existing file could not be removed.</source>
        <translation>The existing file could not be removed.</translation>
    </message>
    <message id="20012">
        <source>The profile could not be written. The disk may be full, or the folder may not be writable.</source>
        <translation>The profile could not be written. The disk may be full, or the folder may not be writable.</translation>
    </message>
    <message id="20013">
        <source>The profile could not be copied: its destination could not be written.</source>
        <translation>The profile could not be copied: its destination could not be written.</translation>
    </message>
    <message id="20011">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
</context>
</TS>
