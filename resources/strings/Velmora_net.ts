<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the update sheet, the update-notification and proxy sheets, and of their alerts.
  One <message> per ID, kept in ID order; source and translation hold the same text.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="50102">
        <source>The update program was not found. Check that the suite is installed completely.</source>
        <translation>The update program was not found. Check that the suite is installed completely.</translation>
    </message>
    <message id="50103">
        <source>No meter is connected. Connect the meter and try again.</source>
        <translation>No meter is connected. Connect the meter and try again.</translation>
    </message>
    <message id="50117">
        <source>Asking the update server for the newest versions...</source>
        <translation>Asking the update server for the newest versions...</translation>
    </message>
    <message id="50118">
        <source>Checking for Updates</source>
        <translation>Checking for Updates</translation>
    </message>
    <message id="50140">
        <source>The update server could not be asked: the proxy server refused the user name or password. Check the proxy settings.</source>
        <translation>The update server could not be asked: the proxy server refused the user name or password. Check the proxy settings.</translation>
    </message>
    <message id="50141">
        <source>The update server redirected the request to another address, which is not followed.</source>
        <translation>The update server redirected the request to another address, which is not followed.</translation>
    </message>
    <message id="50142">
        <source>The update server answered with an error. Try again later.</source>
        <translation>The update server answered with an error. Try again later.</translation>
    </message>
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
    <message id="53170">
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message id="53171">
        <source>Meter firmware</source>
        <translation>Meter firmware</translation>
    </message>
    <message id="53172">
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message id="53173">
        <source>Installed:</source>
        <translation>Installed:</translation>
    </message>
    <message id="53174">
        <source>On the server:</source>
        <translation>On the server:</translation>
    </message>
    <message id="53175">
        <source>Date:</source>
        <translation>Date:</translation>
    </message>
    <message id="53176">
        <source>Update Firmware...</source>
        <translation>Update Firmware...</translation>
    </message>
    <message id="53177">
        <source>Update Velmora...</source>
        <translation>Update Velmora...</translation>
    </message>
    <message id="53178">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="53179">
        <source>The update program could not be started.</source>
        <translation>The update program could not be started.</translation>
    </message>
</context>
</TS>
