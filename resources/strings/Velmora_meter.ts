<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  The meter layer's texts: its alerts, and the labels and choices of the custom and user
  settings of every meter model (the settings-description tables).
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="20004">
        <source>The data could not be written to the meter. Check the USB connection and try again.</source>
        <translation>The data could not be written to the meter. Check the USB connection and try again.</translation>
    </message>
    <message id="20005">
        <source>The meter could not be read. Check that one meter is connected by USB and try again.</source>
        <translation>The meter could not be read. Check that one meter is connected by USB and try again.</translation>
    </message>
    <message id="25010">
        <source>Second ISO speed</source>
        <translation>Second ISO speed</translation>
    </message>
    <message id="25011">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="25012">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="25013">
        <source>On, cine speeds</source>
        <translation>On, cine speeds</translation>
    </message>
    <message id="25020">
        <source>Aperture and shutter steps</source>
        <translation>Aperture and shutter steps</translation>
    </message>
    <message id="25021">
        <source>1/3 stop</source>
        <translation>1/3 stop</translation>
    </message>
    <message id="25022">
        <source>1/2 stop</source>
        <translation>1/2 stop</translation>
    </message>
    <message id="25030">
        <source>Metering step</source>
        <translation>Metering step</translation>
    </message>
    <message id="25031">
        <source>1/10 EV</source>
        <translation>1/10 EV</translation>
    </message>
    <message id="25032">
        <source>1/3 EV</source>
        <translation>1/3 EV</translation>
    </message>
    <message id="25033">
        <source>1/2 EV</source>
        <translation>1/2 EV</translation>
    </message>
    <message id="25040">
        <source>Metering mode at power-on</source>
        <translation>Metering mode at power-on</translation>
    </message>
    <message id="25041">
        <source>Incident light</source>
        <translation>Incident light</translation>
    </message>
    <message id="25042">
        <source>Reflected light</source>
        <translation>Reflected light</translation>
    </message>
    <message id="25043">
        <source>Last used</source>
        <translation>Last used</translation>
    </message>
    <message id="25050">
        <source>Light value display</source>
        <translation>Light value display</translation>
    </message>
    <message id="25051">
        <source>EV</source>
        <translation>EV</translation>
    </message>
    <message id="25052">
        <source>Illuminance</source>
        <translation>Illuminance</translation>
    </message>
    <message id="25060">
        <source>Flash analysis</source>
        <translation>Flash analysis</translation>
    </message>
    <message id="25061">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="25062">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="25070">
        <source>Profile display</source>
        <translation>Profile display</translation>
    </message>
    <message id="25071">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="25072">
        <source>Bar graph</source>
        <translation>Bar graph</translation>
    </message>
    <message id="25073">
        <source>Numbers</source>
        <translation>Numbers</translation>
    </message>
    <message id="25074">
        <source>Bar graph and numbers</source>
        <translation>Bar graph and numbers</translation>
    </message>
    <message id="25080">
        <source>Memory reading</source>
        <translation>Memory reading</translation>
    </message>
    <message id="25081">
        <source>Average</source>
        <translation>Average</translation>
    </message>
    <message id="25082">
        <source>Highlight based</source>
        <translation>Highlight based</translation>
    </message>
    <message id="25083">
        <source>Shadow based</source>
        <translation>Shadow based</translation>
    </message>
    <message id="25090">
        <source>Averaging</source>
        <translation>Averaging</translation>
    </message>
    <message id="25091">
        <source>Simple average</source>
        <translation>Simple average</translation>
    </message>
    <message id="25092">
        <source>Weighted average</source>
        <translation>Weighted average</translation>
    </message>
    <message id="25100">
        <source>Profile values on the display</source>
        <translation>Profile values on the display</translation>
    </message>
    <message id="25101">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="25102">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="25110">
        <source>Automatic power off</source>
        <translation>Automatic power off</translation>
    </message>
    <message id="25111">
        <source>5 minutes</source>
        <translation>5 minutes</translation>
    </message>
    <message id="25112">
        <source>10 minutes</source>
        <translation>10 minutes</translation>
    </message>
    <message id="25113">
        <source>20 minutes</source>
        <translation>20 minutes</translation>
    </message>
    <message id="25114">
        <source>Never</source>
        <translation>Never</translation>
    </message>
    <message id="25120">
        <source>Dynamic range display</source>
        <translation>Dynamic range display</translation>
    </message>
    <message id="25121">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="25122">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="25130">
        <source>Calibration at reset</source>
        <translation>Calibration at reset</translation>
    </message>
    <message id="25131">
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message id="25132">
        <source>Back to factory value</source>
        <translation>Back to factory value</translation>
    </message>
    <message id="25140">
        <source>Illuminance unit</source>
        <translation>Illuminance unit</translation>
    </message>
    <message id="25141">
        <source>Lux</source>
        <translation>Lux</translation>
    </message>
    <message id="25142">
        <source>Foot-candles</source>
        <translation>Foot-candles</translation>
    </message>
    <message id="25143">
        <source>EV</source>
        <translation>EV</translation>
    </message>
    <message id="25150">
        <source>Incident light modes</source>
        <translation>Incident light modes</translation>
    </message>
    <message id="25151">
        <source>Ambient</source>
        <translation>Ambient</translation>
    </message>
    <message id="25152">
        <source>Cordless flash</source>
        <translation>Cordless flash</translation>
    </message>
    <message id="25153">
        <source>Cord flash</source>
        <translation>Cord flash</translation>
    </message>
    <message id="25154">
        <source>Cine</source>
        <translation>Cine</translation>
    </message>
    <message id="25160">
        <source>Reflected light modes</source>
        <translation>Reflected light modes</translation>
    </message>
    <message id="25161">
        <source>Ambient</source>
        <translation>Ambient</translation>
    </message>
    <message id="25162">
        <source>Cordless flash</source>
        <translation>Cordless flash</translation>
    </message>
    <message id="25163">
        <source>Cord flash</source>
        <translation>Cord flash</translation>
    </message>
    <message id="25164">
        <source>Cine</source>
        <translation>Cine</translation>
    </message>
    <message id="25170">
        <source>Changing the metering mode</source>
        <translation>Changing the metering mode</translation>
    </message>
    <message id="25171">
        <source>Dial</source>
        <translation>Dial</translation>
    </message>
    <message id="25172">
        <source>Button</source>
        <translation>Button</translation>
    </message>
    <message id="25173">
        <source>Dial and button</source>
        <translation>Dial and button</translation>
    </message>
    <message id="26010">
        <source>Display steps</source>
        <translation>Display steps</translation>
    </message>
    <message id="26011">
        <source>1/10 EV</source>
        <translation>1/10 EV</translation>
    </message>
    <message id="26012">
        <source>1/3 EV</source>
        <translation>1/3 EV</translation>
    </message>
    <message id="26013">
        <source>1/2 EV</source>
        <translation>1/2 EV</translation>
    </message>
    <message id="26020">
        <source>Frame rates offered</source>
        <translation>Frame rates offered</translation>
    </message>
    <message id="26021">
        <source>Standard rates</source>
        <translation>Standard rates</translation>
    </message>
    <message id="26022">
        <source>All rates</source>
        <translation>All rates</translation>
    </message>
    <message id="26030">
        <source>Average and memory display</source>
        <translation>Average and memory display</translation>
    </message>
    <message id="26031">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="26032">
        <source>Average</source>
        <translation>Average</translation>
    </message>
    <message id="26033">
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message id="26040">
        <source>Illuminance unit</source>
        <translation>Illuminance unit</translation>
    </message>
    <message id="26041">
        <source>Lux</source>
        <translation>Lux</translation>
    </message>
    <message id="26042">
        <source>Foot-candles</source>
        <translation>Foot-candles</translation>
    </message>
    <message id="26060">
        <source>Last reading at power-on</source>
        <translation>Last reading at power-on</translation>
    </message>
    <message id="26061">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="26062">
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message id="26070">
        <source>Filter compensation</source>
        <translation>Filter compensation</translation>
    </message>
    <message id="26071">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="26072">
        <source>One filter</source>
        <translation>One filter</translation>
    </message>
    <message id="26073">
        <source>Two filters</source>
        <translation>Two filters</translation>
    </message>
    <message id="26074">
        <source>Three filters</source>
        <translation>Three filters</translation>
    </message>
    <message id="26080">
        <source>Ambient light modes</source>
        <translation>Ambient light modes</translation>
    </message>
    <message id="26081">
        <source>All modes</source>
        <translation>All modes</translation>
    </message>
    <message id="26082">
        <source>Chosen modes</source>
        <translation>Chosen modes</translation>
    </message>
    <message id="26090">
        <source>Shutter priority</source>
        <translation>Shutter priority</translation>
    </message>
    <message id="26091">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26092">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26100">
        <source>Aperture priority</source>
        <translation>Aperture priority</translation>
    </message>
    <message id="26101">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26102">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26110">
        <source>Shutter and aperture priority</source>
        <translation>Shutter and aperture priority</translation>
    </message>
    <message id="26111">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26112">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26120">
        <source>Cine camera</source>
        <translation>Cine camera</translation>
    </message>
    <message id="26121">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26122">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26125">
        <source>HD cine camera</source>
        <translation>HD cine camera</translation>
    </message>
    <message id="26126">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26127">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26140">
        <source>Illuminance mode</source>
        <translation>Illuminance mode</translation>
    </message>
    <message id="26141">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26142">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26150">
        <source>Flash modes</source>
        <translation>Flash modes</translation>
    </message>
    <message id="26151">
        <source>All modes</source>
        <translation>All modes</translation>
    </message>
    <message id="26152">
        <source>Chosen modes</source>
        <translation>Chosen modes</translation>
    </message>
    <message id="26160">
        <source>Cord flash</source>
        <translation>Cord flash</translation>
    </message>
    <message id="26161">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26162">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26170">
        <source>Cordless flash</source>
        <translation>Cordless flash</translation>
    </message>
    <message id="26171">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26172">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26180">
        <source>Radio flash</source>
        <translation>Radio flash</translation>
    </message>
    <message id="26181">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26182">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26190">
        <source>Radio trigger type</source>
        <translation>Radio trigger type</translation>
    </message>
    <message id="26191">
        <source>Type 1</source>
        <translation>Type 1</translation>
    </message>
    <message id="26192">
        <source>Type 2</source>
        <translation>Type 2</translation>
    </message>
    <message id="26193">
        <source>Type 3</source>
        <translation>Type 3</translation>
    </message>
    <message id="26200">
        <source>Cumulative flash</source>
        <translation>Cumulative flash</translation>
    </message>
    <message id="26201">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26202">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26210">
        <source>Automatic power off</source>
        <translation>Automatic power off</translation>
    </message>
    <message id="26211">
        <source>5 minutes</source>
        <translation>5 minutes</translation>
    </message>
    <message id="26212">
        <source>10 minutes</source>
        <translation>10 minutes</translation>
    </message>
    <message id="26213">
        <source>20 minutes</source>
        <translation>20 minutes</translation>
    </message>
    <message id="26214">
        <source>Never</source>
        <translation>Never</translation>
    </message>
    <message id="26220">
        <source>Display brightness</source>
        <translation>Display brightness</translation>
    </message>
    <message id="26221">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="26222">
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message id="26223">
        <source>Bright</source>
        <translation>Bright</translation>
    </message>
    <message id="26230">
        <source>Backlight time</source>
        <translation>Backlight time</translation>
    </message>
    <message id="26231">
        <source>10 seconds</source>
        <translation>10 seconds</translation>
    </message>
    <message id="26232">
        <source>20 seconds</source>
        <translation>20 seconds</translation>
    </message>
    <message id="26233">
        <source>30 seconds</source>
        <translation>30 seconds</translation>
    </message>
    <message id="26234">
        <source>Always on</source>
        <translation>Always on</translation>
    </message>
    <message id="26240">
        <source>Changing the metering mode</source>
        <translation>Changing the metering mode</translation>
    </message>
    <message id="26241">
        <source>Dial</source>
        <translation>Dial</translation>
    </message>
    <message id="26242">
        <source>Button</source>
        <translation>Button</translation>
    </message>
    <message id="26243">
        <source>Dial and button</source>
        <translation>Dial and button</translation>
    </message>
    <message id="26260">
        <source>Radio trigger type</source>
        <translation>Radio trigger type</translation>
    </message>
    <message id="26261">
        <source>Type 1</source>
        <translation>Type 1</translation>
    </message>
    <message id="26262">
        <source>Type 2</source>
        <translation>Type 2</translation>
    </message>
    <message id="26300">
        <source>Function button 1</source>
        <translation>Function button 1</translation>
    </message>
    <message id="26301">
        <source>Not used</source>
        <translation>Not used</translation>
    </message>
    <message id="26302">
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message id="26303">
        <source>Average</source>
        <translation>Average</translation>
    </message>
    <message id="26304">
        <source>Mode change</source>
        <translation>Mode change</translation>
    </message>
    <message id="26305">
        <source>Profile change</source>
        <translation>Profile change</translation>
    </message>
    <message id="26306">
        <source>Radio settings</source>
        <translation>Radio settings</translation>
    </message>
    <message id="26310">
        <source>Function button 2</source>
        <translation>Function button 2</translation>
    </message>
    <message id="26311">
        <source>Not used</source>
        <translation>Not used</translation>
    </message>
    <message id="26312">
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message id="26313">
        <source>Average</source>
        <translation>Average</translation>
    </message>
    <message id="26314">
        <source>Mode change</source>
        <translation>Mode change</translation>
    </message>
    <message id="26315">
        <source>Profile change</source>
        <translation>Profile change</translation>
    </message>
    <message id="26316">
        <source>Radio channel</source>
        <translation>Radio channel</translation>
    </message>
    <message id="26320">
        <source>High-speed sync flash</source>
        <translation>High-speed sync flash</translation>
    </message>
    <message id="26321">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="26322">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="26330">
        <source>High-speed sync, shutter priority</source>
        <translation>High-speed sync, shutter priority</translation>
    </message>
    <message id="26331">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26332">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26340">
        <source>Flicker metering</source>
        <translation>Flicker metering</translation>
    </message>
    <message id="26341">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="26342">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="26350">
        <source>Flicker, cine</source>
        <translation>Flicker, cine</translation>
    </message>
    <message id="26351">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26352">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26360">
        <source>Flicker, stills</source>
        <translation>Flicker, stills</translation>
    </message>
    <message id="26361">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26362">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26370">
        <source>Flicker, duration</source>
        <translation>Flicker, duration</translation>
    </message>
    <message id="26371">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26372">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26380">
        <source>Radio trigger type</source>
        <translation>Radio trigger type</translation>
    </message>
    <message id="26381">
        <source>Type 1</source>
        <translation>Type 1</translation>
    </message>
    <message id="26382">
        <source>Type 2</source>
        <translation>Type 2</translation>
    </message>
    <message id="26383">
        <source>Type 3</source>
        <translation>Type 3</translation>
    </message>
    <message id="26390">
        <source>High-speed sync, duration</source>
        <translation>High-speed sync, duration</translation>
    </message>
    <message id="26391">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="26392">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="26400">
        <source>Readings at power-off</source>
        <translation>Readings at power-off</translation>
    </message>
    <message id="26401">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="26402">
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message id="27000">
        <source>Frame rates</source>
        <translation>Frame rates</translation>
    </message>
    <message id="27010">
        <source>Shutter angles</source>
        <translation>Shutter angles</translation>
    </message>
    <message id="27020">
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message id="27100">
        <source>No. 1</source>
        <translation>No. 1</translation>
    </message>
    <message id="27101">
        <source>No. 2</source>
        <translation>No. 2</translation>
    </message>
    <message id="27102">
        <source>No. 3</source>
        <translation>No. 3</translation>
    </message>
    <message id="27103">
        <source>No. 4</source>
        <translation>No. 4</translation>
    </message>
    <message id="27104">
        <source>No. 5</source>
        <translation>No. 5</translation>
    </message>
    <message id="27105">
        <source>No. 6</source>
        <translation>No. 6</translation>
    </message>
    <message id="27106">
        <source>No. 7</source>
        <translation>No. 7</translation>
    </message>
    <message id="27107">
        <source>No. 8</source>
        <translation>No. 8</translation>
    </message>
    <message id="27108">
        <source>No. 9</source>
        <translation>No. 9</translation>
    </message>
    <message id="27109">
        <source>No. 10</source>
        <translation>No. 10</translation>
    </message>
    <message id="27110">
        <source>No. 11</source>
        <translation>No. 11</translation>
    </message>
    <message id="27111">
        <source>No. 12</source>
        <translation>No. 12</translation>
    </message>
    <message id="27112">
        <source>No. 13</source>
        <translation>No. 13</translation>
    </message>
    <message id="27113">
        <source>No. 14</source>
        <translation>No. 14</translation>
    </message>
    <message id="27114">
        <source>No. 15</source>
        <translation>No. 15</translation>
    </message>
    <message id="27115">
        <source>No. 16</source>
        <translation>No. 16</translation>
    </message>
    <message id="27116">
        <source>No. 17</source>
        <translation>No. 17</translation>
    </message>
    <message id="27117">
        <source>No. 18</source>
        <translation>No. 18</translation>
    </message>
    <message id="27118">
        <source>No. 19</source>
        <translation>No. 19</translation>
    </message>
    <message id="27119">
        <source>No. 20</source>
        <translation>No. 20</translation>
    </message>
    <message id="27120">
        <source>No. 21</source>
        <translation>No. 21</translation>
    </message>
    <message id="27121">
        <source>No. 22</source>
        <translation>No. 22</translation>
    </message>
    <message id="27122">
        <source>No. 23</source>
        <translation>No. 23</translation>
    </message>
    <message id="27123">
        <source>No. 24</source>
        <translation>No. 24</translation>
    </message>
    <message id="27124">
        <source>No. 25</source>
        <translation>No. 25</translation>
    </message>
    <message id="27125">
        <source>No. 26</source>
        <translation>No. 26</translation>
    </message>
    <message id="27126">
        <source>No. 27</source>
        <translation>No. 27</translation>
    </message>
    <message id="27127">
        <source>No. 28</source>
        <translation>No. 28</translation>
    </message>
    <message id="27128">
        <source>No. 29</source>
        <translation>No. 29</translation>
    </message>
    <message id="27129">
        <source>No. 30</source>
        <translation>No. 30</translation>
    </message>
    <message id="27200">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="27201">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="27202">
        <source>Frame rate (frames per second)</source>
        <translation>Frame rate (frames per second)</translation>
    </message>
    <message id="27210">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="27211">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="27212">
        <source>Shutter angle (degrees)</source>
        <translation>Shutter angle (degrees)</translation>
    </message>
    <message id="27220">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="27221">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="27222">
        <source>Filter name</source>
        <translation>Filter name</translation>
    </message>
    <message id="27223">
        <source>Correction (EV)</source>
        <translation>Correction (EV)</translation>
    </message>
</context>
</TS>
