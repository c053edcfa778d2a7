<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the wizard's light-output field. One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="10008">
        <source>The light output must lie between -9.9 and +9.9 EV. The former value has been put back.</source>
        <translation>The light output must lie between -9.9 and +9.9 EV. The former value has been put back.</translation>
    </message>
</context>
</TS>
