<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Velupdate's strings table: its window, stages and alerts, and the version text it shares
  with Velflash ("50017", filled with the version and the date).
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="40000">
        <source>Velupdate</source>
        <translation>Velupdate</translation>
    </message>
    <message id="40001">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="40002">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="40003">
        <source>Preparing the update of Velmora...</source>
        <translation>Preparing the update of Velmora...</translation>
    </message>
    <message id="40004">
        <source>Downloading the new release of Velmora...</source>
        <translation>Downloading the new release of Velmora...</translation>
    </message>
    <message id="40005">
        <source>Installing the new release. Velmora will be closed and started again.</source>
        <translation>Installing the new release. Velmora will be closed and started again.</translation>
    </message>
    <message id="40008">
        <source>The new release of Velmora has been installed.</source>
        <translation>The new release of Velmora has been installed.</translation>
    </message>
    <message id="40100">
        <source>Velmora did not close, so the new release was not installed. Close Velmora and try the update again.</source>
        <translation>Velmora did not close, so the new release was not installed. Close Velmora and try the update again.</translation>
    </message>
    <message id="40101">
        <source>The new release could not be downloaded. Check the network connection and try again.</source>
        <translation>The new release could not be downloaded. Check the network connection and try again.</translation>
    </message>
    <message id="40102">
        <source>The new release could not be installed. The release installed before is still in place.</source>
        <translation>The new release could not be installed. The release installed before is still in place.</translation>
    </message>
    <message id="40103">
        <source>The new release was refused: its signature is not valid or not from the maker. Nothing was installed.</source>
        <translation>The new release was refused: its signature is not valid or not from the maker. Nothing was installed.</translation>
    </message>
    <message id="40104">
        <source>The new release could not be downloaded: the proxy server refused the user name or password. Check the proxy settings in Velmora.</source>
        <translation>The new release could not be downloaded: the proxy server refused the user name or password. Check the proxy settings in Velmora.</translation>
    </message>
    <message id="40105">
        <source>The new release could not be downloaded: the update server redirected the request to another address, which is not followed.</source>
        <translation>The new release could not be downloaded: the update server redirected the request to another address, which is not followed.</translation>
    </message>
    <message id="40106">
        <source>The new release could not be downloaded: the update server answered with an error. Try again later.</source>
        <translation>The new release could not be downloaded: the update server answered with an error. Try again later.</translation>
    </message>
    <message id="40107">
        <source>The new release was refused: an archive of it would unpack to more than is allowed. Nothing was installed.</source>
        <translation>The new release was refused: an archive of it would unpack to more than is allowed. Nothing was installed.</translation>
    </message>
    <message id="40108">
        <source>The release offered is older than the release installed, so it was not installed.</source>
        <translation>The release offered is older than the release installed, so it was not installed.</translation>
    </message>
    <message id="50017">
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message id="About">
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
</context>
</TS>
