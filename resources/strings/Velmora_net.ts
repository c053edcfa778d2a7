<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the update-notification and proxy sheets and of their alerts.
  One <message> per ID, kept in ID order; source and translation hold the same text.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="53140">
        <source>Update Notification</source>
        <translation>Update Notification</translation>
    </message>
    <message id="53141">
        <source>At start, check the update server for</source>
        <translation>At start, check the update server for</translation>
    </message>
    <message id="53142">
        <source>A new Velmora release:</source>
        <translation>A new Velmora release:</translation>
    </message>
    <message id="53143">
        <source>New meter firmware:</source>
        <translation>New meter firmware:</translation>
    </message>
    <message id="53144">
        <source>Check</source>
        <translation>Check</translation>
    </message>
    <message id="53145">
        <source>Do not check</source>
        <translation>Do not check</translation>
    </message>
    <message id="53146">
        <source>Proxy...</source>
        <translation>Proxy...</translation>
    </message>
    <message id="53150">
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message id="53151">
        <source>Reach the update server</source>
        <translation>Reach the update server</translation>
    </message>
    <message id="53152">
        <source>Use a proxy</source>
        <translation>Use a proxy</translation>
    </message>
    <message id="53153">
        <source>Address:</source>
        <translation>Address:</translation>
    </message>
    <message id="53154">
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message id="53155">
        <source>User name:</source>
        <translation>User name:</translation>
    </message>
    <message id="53156">
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message id="53160">
        <source>The proxy password could not be kept, because no keyring (Secret Service) is running. The other proxy settings were saved; the proxy is used without a password.</source>
        <translation>The proxy password could not be kept, because no keyring (Secret Service) is running. The other proxy settings were saved; the proxy is used without a password.</translation>
    </message>
    <message id="53161">
        <source>The proxy password could not be kept: the keyring refused it. The other proxy settings were saved.</source>
        <translation>The proxy password could not be kept: the keyring refused it. The other proxy settings were saved.</translation>
    </message>
</context>
</TS>
