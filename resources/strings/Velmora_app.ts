<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the main window, its sheets, menus, splash and About panel, and of its alerts.
  One <message> per ID, kept in ID order; source and translation hold the same text.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="01023">
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message id="01150">
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message id="01151">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="01152">
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message id="01153">
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message id="01400">
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message id="01401">
        <source>Profiles</source>
        <translation>Profiles</translation>
    </message>
    <message id="01402">
        <source>Custom settings</source>
        <translation>Custom settings</translation>
    </message>
    <message id="01403">
        <source>User settings</source>
        <translation>User settings</translation>
    </message>
    <message id="01404">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="01405">
        <source>Profile library</source>
        <translation>Profile library</translation>
    </message>
    <message id="01406">
        <source>Profiles to transfer</source>
        <translation>Profiles to transfer</translation>
    </message>
    <message id="01407">
        <source>Profiles in the meter</source>
        <translation>Profiles in the meter</translation>
    </message>
    <message id="01408">
        <source>Make…</source>
        <translation>Make…</translation>
    </message>
    <message id="01409">
        <source>Edit…</source>
        <translation>Edit…</translation>
    </message>
    <message id="01410">
        <source>View…</source>
        <translation>View…</translation>
    </message>
    <message id="01411">
        <source>Transfer to meter</source>
        <translation>Transfer to meter</translation>
    </message>
    <message id="01412">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="01413">
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message id="01414">
        <source>Write to meter</source>
        <translation>Write to meter</translation>
    </message>
    <message id="01415">
        <source>Put into slot</source>
        <translation>Put into slot</translation>
    </message>
    <message id="01417">
        <source>Setting</source>
        <translation>Setting</translation>
    </message>
    <message id="01418">
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message id="01419">
        <source>Update meter firmware…</source>
        <translation>Update meter firmware…</translation>
    </message>
    <message id="01420">
        <source>Connect a meter with its USB cable to read its profiles.</source>
        <translation>Connect a meter with its USB cable to read its profiles.</translation>
    </message>
    <message id="01421">
        <source>How do you want to make the profile?</source>
        <translation>How do you want to make the profile?</translation>
    </message>
    <message id="01422">
        <source>Simple</source>
        <translation>Simple</translation>
    </message>
    <message id="01423">
        <source>Make a profile from photographs of the target, with the usual settings.</source>
        <translation>Make a profile from photographs of the target, with the usual settings.</translation>
    </message>
    <message id="01424">
        <source>Advanced</source>
        <translation>Advanced</translation>
    </message>
    <message id="01425">
        <source>Make a profile from photographs of the target, choosing the light source and setting the meter values yourself.</source>
        <translation>Make a profile from photographs of the target, choosing the light source and setting the meter values yourself.</translation>
    </message>
    <message id="01426">
        <source>Manual entry</source>
        <translation>Manual entry</translation>
    </message>
    <message id="01427">
        <source>Make a profile by typing its values for each ISO speed.</source>
        <translation>Make a profile by typing its values for each ISO speed.</translation>
    </message>
    <message id="01428">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="01429">
        <source>How do you want to view profiles?</source>
        <translation>How do you want to view profiles?</translation>
    </message>
    <message id="01430">
        <source>One profile</source>
        <translation>One profile</translation>
    </message>
    <message id="01431">
        <source>Show one profile's curves and its values for each ISO speed.</source>
        <translation>Show one profile's curves and its values for each ISO speed.</translation>
    </message>
    <message id="01432">
        <source>Compare</source>
        <translation>Compare</translation>
    </message>
    <message id="01433">
        <source>Compare several profiles, or one profile at several ISO speeds.</source>
        <translation>Compare several profiles, or one profile at several ISO speeds.</translation>
    </message>
    <message id="01434">
        <source>How do you want to change a profile?</source>
        <translation>How do you want to change a profile?</translation>
    </message>
    <message id="01435">
        <source>Edit meter values</source>
        <translation>Edit meter values</translation>
    </message>
    <message id="01436">
        <source>Change the meter values of a profile on its graph.</source>
        <translation>Change the meter values of a profile on its graph.</translation>
    </message>
    <message id="01437">
        <source>Modify with photos</source>
        <translation>Modify with photos</translation>
    </message>
    <message id="01438">
        <source>Open a profile made from photographs in the advanced wizard and change it.</source>
        <translation>Open a profile made from photographs in the advanced wizard and change it.</translation>
    </message>
    <message id="01439">
        <source>Modify by hand</source>
        <translation>Modify by hand</translation>
    </message>
    <message id="01440">
        <source>Open a profile typed in by hand and change its values.</source>
        <translation>Open a profile typed in by hand and change its values.</translation>
    </message>
    <message id="01441">
        <source>About Velmora</source>
        <translation>About Velmora</translation>
    </message>
    <message id="01442">
        <source>Quit Velmora</source>
        <translation>Quit Velmora</translation>
    </message>
    <message id="01443">
        <source>Make Profile…</source>
        <translation>Make Profile…</translation>
    </message>
    <message id="01444">
        <source>View Profiles…</source>
        <translation>View Profiles…</translation>
    </message>
    <message id="01445">
        <source>Edit Profile…</source>
        <translation>Edit Profile…</translation>
    </message>
    <message id="01446">
        <source>Transfer to Meter</source>
        <translation>Transfer to Meter</translation>
    </message>
    <message id="01447">
        <source>Import…</source>
        <translation>Import…</translation>
    </message>
    <message id="01448">
        <source>Export…</source>
        <translation>Export…</translation>
    </message>
    <message id="01449">
        <source>Delete Profile</source>
        <translation>Delete Profile</translation>
    </message>
    <message id="01450">
        <source>Rename Profile</source>
        <translation>Rename Profile</translation>
    </message>
    <message id="01451">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="01452">
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message id="01453">
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message id="01454">
        <source>Exposure Range Settings…</source>
        <translation>Exposure Range Settings…</translation>
    </message>
    <message id="01455">
        <source>Read Backup from Meter…</source>
        <translation>Read Backup from Meter…</translation>
    </message>
    <message id="01456">
        <source>Transfer Backup to Meter…</source>
        <translation>Transfer Backup to Meter…</translation>
    </message>
    <message id="01457">
        <source>View Backup…</source>
        <translation>View Backup…</translation>
    </message>
    <message id="01458">
        <source>Reset Meter Profiles…</source>
        <translation>Reset Meter Profiles…</translation>
    </message>
    <message id="01459">
        <source>Update Notification Settings…</source>
        <translation>Update Notification Settings…</translation>
    </message>
    <message id="01460">
        <source>Velmora Help</source>
        <translation>Velmora Help</translation>
    </message>
    <message id="01461">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="01462">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="01463">
        <source>Exposure profiles for your light meter</source>
        <translation>Exposure profiles for your light meter</translation>
    </message>
    <message id="01464">
        <source>The meter is being written to. Quit again when the transfer has finished, so that the meter is not left half written.</source>
        <translation>The meter is being written to. Quit again when the transfer has finished, so that the meter is not left half written.</translation>
    </message>
    <message id="01465">
        <source>Check the update server for a newer release of Velmora and for new meter firmware.</source>
        <translation>Check the update server for a newer release of Velmora and for new meter firmware.</translation>
    </message>
    <message id="01466">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="01467">
        <source>Install meter access rule…</source>
        <translation>Install meter access rule…</translation>
    </message>
    <message id="06004">
        <source>Choose the profile to modify.</source>
        <translation>Choose the profile to modify.</translation>
    </message>
    <message id="07003">
        <source>Reading the profiles and settings of the meter…</source>
        <translation>Reading the profiles and settings of the meter…</translation>
    </message>
    <message id="10015">
        <source>The profile could not be read. It may be damaged or not a profile file.</source>
        <translation>The profile could not be read. It may be damaged or not a profile file.</translation>
    </message>
</context>
</TS>
