<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  Texts of the profile-creation wizard and the exposure-range settings sheet: titles, step
  bar, navigation texts, labels, questions and messages. One <message> per ID, in ID order.
-->
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="00102">
        <source>7-patch step target</source>
        <translation>7-patch step target</translation>
    </message>
    <message id="00103">
        <source>25-patch step target</source>
        <translation>25-patch step target</translation>
    </message>
    <message id="00154">
        <source>BRIVANT Colour Chart(R)
with grey and colour patches</source>
        <translation>BRIVANT Colour Chart(R)
with grey and colour patches</translation>
    </message>
    <message id="00163">
        <source>Passport</source>
        <translation>Passport</translation>
    </message>
    <message id="00164">
        <source>Classic</source>
        <translation>Classic</translation>
    </message>
    <message id="00165">
        <source>Mini</source>
        <translation>Mini</translation>
    </message>
    <message id="00170">
        <source>BRIVANT 7-Patch Chart(R)</source>
        <translation>BRIVANT 7-Patch Chart(R)</translation>
    </message>
    <message id="03000">
        <source>Make a profile: simple mode</source>
        <translation>Make a profile: simple mode</translation>
    </message>
    <message id="03001">
        <source>Make a profile: advanced mode</source>
        <translation>Make a profile: advanced mode</translation>
    </message>
    <message id="03002">
        <source>1. </source>
        <translation>1. </translation>
    </message>
    <message id="03003">
        <source>2. </source>
        <translation>2. </translation>
    </message>
    <message id="03004">
        <source>3. </source>
        <translation>3. </translation>
    </message>
    <message id="03005">
        <source>4. </source>
        <translation>4. </translation>
    </message>
    <message id="03006">
        <source>5. </source>
        <translation>5. </translation>
    </message>
    <message id="03007">
        <source>6. </source>
        <translation>6. </translation>
    </message>
    <message id="03008">
        <source>7. </source>
        <translation>7. </translation>
    </message>
    <message id="03011">
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message id="03012">
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message id="03013">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="03014">
        <source>Images</source>
        <translation>Images</translation>
    </message>
    <message id="03015">
        <source>Corners</source>
        <translation>Corners</translation>
    </message>
    <message id="03016">
        <source>Results</source>
        <translation>Results</translation>
    </message>
    <message id="03017">
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message id="03022">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="03025">
        <source>Close without saving</source>
        <translation>Close without saving</translation>
    </message>
    <message id="03027">
        <source>Choose the test target you photographed.</source>
        <translation>Choose the test target you photographed.</translation>
    </message>
    <message id="03028">
        <source>Choose the light the target was photographed in.</source>
        <translation>Choose the light the target was photographed in.</translation>
    </message>
    <message id="03029">
        <source>Enter the ISO speed of the shots and the meter settings of each measurement method, then choose the range and whether you shot stills.</source>
        <translation>Enter the ISO speed of the shots and the meter settings of each measurement method, then choose the range and whether you shot stills.</translation>
    </message>
    <message id="03032">
        <source>The profile is made. Save it, or go back to change a step.</source>
        <translation>The profile is made. Save it, or go back to change a step.</translation>
    </message>
    <message id="03033">
        <source>The element is made. Adjust the meter values, add an element for another ISO speed or light, or save the profile.</source>
        <translation>The element is made. Adjust the meter values, add an element for another ISO speed or light, or save the profile.</translation>
    </message>
    <message id="03036">
        <source>No more shots can be checked.</source>
        <translation>No more shots can be checked.</translation>
    </message>
    <message id="03037">
        <source>The ISO speed of this shot differs from the ISO speed you chose.</source>
        <translation>The ISO speed of this shot differs from the ISO speed you chose.</translation>
    </message>
    <message id="03039">
        <source>Calculating the profile...</source>
        <translation>Calculating the profile...</translation>
    </message>
    <message id="03040">
        <source>The profile could not be calculated from these shots.</source>
        <translation>The profile could not be calculated from these shots.</translation>
    </message>
    <message id="03041">
        <source>The profile has not been saved. Save it before closing?</source>
        <translation>The profile has not been saved. Save it before closing?</translation>
    </message>
    <message id="03042">
        <source>The profile already holds an element for this ISO speed and light. Replace it?</source>
        <translation>The profile already holds an element for this ISO speed and light. Replace it?</translation>
    </message>
    <message id="03043">
        <source>The corner marks do not form a valid target. Place them on the target's corners.</source>
        <translation>The corner marks do not form a valid target. Place them on the target's corners.</translation>
    </message>
    <message id="03044">
        <source>Some meter values lay outside the curves and were moved onto them.</source>
        <translation>Some meter values lay outside the curves and were moved onto them.</translation>
    </message>
    <message id="03047">
        <source>Choose the folder of the shots, then check 11 shots of the 7-patch step target.</source>
        <translation>Choose the folder of the shots, then check 11 shots of the 7-patch step target.</translation>
    </message>
    <message id="03048">
        <source>Choose the folder of the shots, then check 21 shots of the 7-patch step target.</source>
        <translation>Choose the folder of the shots, then check 21 shots of the 7-patch step target.</translation>
    </message>
    <message id="03049">
        <source>Choose the folder of the shots, then check 3 shots of the 25-patch step target.</source>
        <translation>Choose the folder of the shots, then check 3 shots of the 25-patch step target.</translation>
    </message>
    <message id="03050">
        <source>Choose the folder of the shots, then check 5 shots of the 25-patch step target.</source>
        <translation>Choose the folder of the shots, then check 5 shots of the 25-patch step target.</translation>
    </message>
    <message id="03051">
        <source>Choose the folder of the shots, then check 3 shots of the BRIVANT Colour Chart(R).</source>
        <translation>Choose the folder of the shots, then check 3 shots of the BRIVANT Colour Chart(R).</translation>
    </message>
    <message id="03052">
        <source>Choose the folder of the shots, then check 5 shots of the BRIVANT Colour Chart(R).</source>
        <translation>Choose the folder of the shots, then check 5 shots of the BRIVANT Colour Chart(R).</translation>
    </message>
    <message id="03053">
        <source>Place the four corner marks on the corners of the 7-patch step target in every shot.</source>
        <translation>Place the four corner marks on the corners of the 7-patch step target in every shot.</translation>
    </message>
    <message id="03054">
        <source>Place the four corner marks on the corner crosses of the target in every shot.</source>
        <translation>Place the four corner marks on the corner crosses of the target in every shot.</translation>
    </message>
    <message id="03055">
        <source>Place the four corner marks on the corners of the Classic chart in every shot.</source>
        <translation>Place the four corner marks on the corners of the Classic chart in every shot.</translation>
    </message>
    <message id="03056">
        <source>Place the four corner marks on the corners of the Passport chart in every shot.</source>
        <translation>Place the four corner marks on the corners of the Passport chart in every shot.</translation>
    </message>
    <message id="03057">
        <source>Place the four corner marks on the corners of the Mini chart in every shot.</source>
        <translation>Place the four corner marks on the corners of the Mini chart in every shot.</translation>
    </message>
    <message id="03058">
        <source>The target was not found. Place the corner marks by hand.</source>
        <translation>The target was not found. Place the corner marks by hand.</translation>
    </message>
    <message id="03059">
        <source>Enter the ISO speed of the shots, and the frame rate and shutter angle of each measurement method, then choose the range.</source>
        <translation>Enter the ISO speed of the shots, and the frame rate and shutter angle of each measurement method, then choose the range.</translation>
    </message>
    <message id="03060">
        <source>Choose the folder of the shots, then check 3 shots of the BRIVANT 7-Patch Chart(R).</source>
        <translation>Choose the folder of the shots, then check 3 shots of the BRIVANT 7-Patch Chart(R).</translation>
    </message>
    <message id="03061">
        <source>Choose the folder of the shots, then check 5 shots of the BRIVANT 7-Patch Chart(R).</source>
        <translation>Choose the folder of the shots, then check 5 shots of the BRIVANT 7-Patch Chart(R).</translation>
    </message>
    <message id="03100">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="03101">
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message id="03102">
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message id="03103">
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message id="03104">
        <source>Incident light</source>
        <translation>Incident light</translation>
    </message>
    <message id="03105">
        <source>Reflected light</source>
        <translation>Reflected light</translation>
    </message>
    <message id="03106">
        <source>Corner marks are placed on every shot.</source>
        <translation>Corner marks are placed on every shot.</translation>
    </message>
    <message id="03110">
        <source>Shutter</source>
        <translation>Shutter</translation>
    </message>
    <message id="03111">
        <source>Frame rate</source>
        <translation>Frame rate</translation>
    </message>
    <message id="03112">
        <source>Shutter angle</source>
        <translation>Shutter angle</translation>
    </message>
    <message id="03113">
        <source>Aperture</source>
        <translation>Aperture</translation>
    </message>
    <message id="03114">
        <source>Tenths</source>
        <translation>Tenths</translation>
    </message>
    <message id="03120">
        <source>Shutter speed</source>
        <translation>Shutter speed</translation>
    </message>
    <message id="03121">
        <source>Frame rate (fps)</source>
        <translation>Frame rate (fps)</translation>
    </message>
    <message id="03122">
        <source>Shutter angle (°)</source>
        <translation>Shutter angle (°)</translation>
    </message>
    <message id="03123">
        <source>Aperture</source>
        <translation>Aperture</translation>
    </message>
    <message id="03124">
        <source>Tenths of an EV</source>
        <translation>Tenths of an EV</translation>
    </message>
    <message id="03125">
        <source>ISO speed</source>
        <translation>ISO speed</translation>
    </message>
    <message id="03126">
        <source>Exposure range</source>
        <translation>Exposure range</translation>
    </message>
    <message id="03127">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="03128">
        <source>Expanded</source>
        <translation>Expanded</translation>
    </message>
    <message id="03129">
        <source>Shooting</source>
        <translation>Shooting</translation>
    </message>
    <message id="03130">
        <source>Choose the light the test target was lit by when you photographed it.</source>
        <translation>Choose the light the test target was lit by when you photographed it.</translation>
    </message>
    <message id="03131">
        <source>Brightness</source>
        <translation>Brightness</translation>
    </message>
    <message id="03132">
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message id="03133">
        <source>Exposure difference (EV)</source>
        <translation>Exposure difference (EV)</translation>
    </message>
    <message id="03134">
        <source>Choose the test target in your shots.</source>
        <translation>Choose the test target in your shots.</translation>
    </message>
    <message id="03135">
        <source>Chart:</source>
        <translation>Chart:</translation>
    </message>
    <message id="03136">
        <source>Stills</source>
        <translation>Stills</translation>
    </message>
    <message id="03137">
        <source>Cine</source>
        <translation>Cine</translation>
    </message>
    <message id="03140">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="03141">
        <source>Light output (EV)</source>
        <translation>Light output (EV)</translation>
    </message>
    <message id="03142">
        <source>Shot</source>
        <translation>Shot</translation>
    </message>
    <message id="03150">
        <source>CP+</source>
        <translation>CP+</translation>
    </message>
    <message id="03151">
        <source>DR+</source>
        <translation>DR+</translation>
    </message>
    <message id="03152">
        <source>Centre</source>
        <translation>Centre</translation>
    </message>
    <message id="03153">
        <source>DR-</source>
        <translation>DR-</translation>
    </message>
    <message id="03154">
        <source>CP-</source>
        <translation>CP-</translation>
    </message>
    <message id="03155">
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message id="03156">
        <source>EV</source>
        <translation>EV</translation>
    </message>
    <message id="03160">
        <source>Each target type has its own layout of patches. Choose the one you photographed.</source>
        <translation>Each target type has its own layout of patches. Choose the one you photographed.</translation>
    </message>
    <message id="03161">
        <source>Flash shots are measured as flash; all other shots as continuous light.</source>
        <translation>Flash shots are measured as flash; all other shots as continuous light.</translation>
    </message>
    <message id="03162">
        <source>Use the meter settings you metered the shots with.</source>
        <translation>Use the meter settings you metered the shots with.</translation>
    </message>
    <message id="03170">
        <source>?</source>
        <translation>?</translation>
    </message>
    <message id="03171">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="03172">
        <source>Add element</source>
        <translation>Add element</translation>
    </message>
    <message id="03173">
        <source>Choose folder...</source>
        <translation>Choose folder...</translation>
    </message>
    <message id="03174">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="03175">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="08000">
        <source>Exposure range settings</source>
        <translation>Exposure range settings</translation>
    </message>
    <message id="08001">
        <source>The levels (0 to 255) at which a new profile element places its five meter values. They must stand in order from CP- up to CP+.</source>
        <translation>The levels (0 to 255) at which a new profile element places its five meter values. They must stand in order from CP- up to CP+.</translation>
    </message>
    <message id="08003">
        <source>Enter a level from 0 to 255.</source>
        <translation>Enter a level from 0 to 255.</translation>
    </message>
    <message id="08004">
        <source>The levels must stand in order: CP- up to DR-, centre, DR+ and CP+.</source>
        <translation>The levels must stand in order: CP- up to DR-, centre, DR+ and CP+.</translation>
    </message>
    <message id="08010">
        <source>Clipping point + (CP+)</source>
        <translation>Clipping point + (CP+)</translation>
    </message>
    <message id="08011">
        <source>Dynamic range + (DR+)</source>
        <translation>Dynamic range + (DR+)</translation>
    </message>
    <message id="08012">
        <source>Centre</source>
        <translation>Centre</translation>
    </message>
    <message id="08013">
        <source>Dynamic range - (DR-)</source>
        <translation>Dynamic range - (DR-)</translation>
    </message>
    <message id="08014">
        <source>Clipping point - (CP-)</source>
        <translation>Clipping point - (CP-)</translation>
    </message>
    <message id="08020">
        <source>Defaults</source>
        <translation>Defaults</translation>
    </message>
    <message id="08021">
        <source>?</source>
        <translation>?</translation>
    </message>
</context>
</TS>
