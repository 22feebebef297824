<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>KelvaneStrings</name>
    <message id="IDS_102">
        <source>Failed to open %s port!</source>
        <translation>Failed to open %s port!</translation>
    </message>
    <message id="IDS_103">
        <source>Device was connected.</source>
        <translation>Device was connected.</translation>
    </message>
    <message id="IDS_104">
        <source>Device was disconnected.</source>
        <translation>Device was disconnected.</translation>
    </message>
    <message id="IDS_105">
        <source>Template File(*.fpt)|*.fpt|</source>
        <translation>Template File(*.fpt)|*.fpt|</translation>
    </message>
    <message id="IDS_106">
        <source>Success to save template file</source>
        <translation>Success to save template file</translation>
    </message>
    <message id="IDS_107">
        <source>Fail to save template file</source>
        <translation>Fail to save template file</translation>
    </message>
    <message id="IDS_108">
        <source>Template File(*.fpt)|*.fpt|All Files (*.*)|*.*||</source>
        <translation>Template File(*.fpt)|*.fpt|All Files (*.*)|*.*||</translation>
    </message>
    <message id="IDS_109">
        <source>Please input a template number!(1~%d)</source>
        <translation>Please input a template number!(1~%d)</translation>
    </message>
    <message id="IDS_110">
        <source>Please input a template number again!(1~%d)</source>
        <translation>Please input a template number again!(1~%d)</translation>
    </message>
    <message id="IDS_111">
        <source>Please input a security level!(1~%d)</source>
        <translation>Please input a security level!(1~%d)</translation>
    </message>
    <message id="IDS_112">
        <source>Please input a security level again!(1~%d)</source>
        <translation>Please input a security level again!(1~%d)</translation>
    </message>
    <message id="IDS_113">
        <source>Input your finger</source>
        <translation>Input your finger</translation>
    </message>
    <message id="IDS_114">
        <source>Please select template data file!</source>
        <translation>Please select template data file!</translation>
    </message>
    <message id="IDS_115">
        <source>Invalid Value. &#xa;Please input TimeOut(0-60)!</source>
        <translation>Invalid Value. &#xa;Please input TimeOut(0-60)!</translation>
    </message>
    <message id="IDS_116">
        <source>Invalid Device ID. &#xa;Please input device ID(1-254)!</source>
        <translation>Invalid Device ID. &#xa;Please input device ID(1-254)!</translation>
    </message>
    <message id="IDS_119">
        <source>Please input 1 or 0 </source>
        <translation>Please input 1 or 0 </translation>
    </message>
    <message id="IDS_121">
        <source>Fail in communicating with the device !</source>
        <translation>Fail in communicating with the device !</translation>
    </message>
    <message id="IDS_122">
        <source>Template No :</source>
        <translation>Template No :</translation>
    </message>
    <message id="IDS_123">
        <source>Save...</source>
        <translation>Save...</translation>
    </message>
    <message id="IDS_124">
        <source>Template File Save Path :</source>
        <translation>Template File Save Path :</translation>
    </message>
    <message id="IDS_125">
        <source>Open...</source>
        <translation>Open...</translation>
    </message>
    <message id="IDS_126">
        <source>Template File Path :</source>
        <translation>Template File Path :</translation>
    </message>
    <message id="IDS_127">
        <source>Security Level :</source>
        <translation>Security Level :</translation>
    </message>
    <message id="IDS_128">
        <source>Time Out :</source>
        <translation>Time Out :</translation>
    </message>
    <message id="IDS_129">
        <source>Device ID :</source>
        <translation>Device ID :</translation>
    </message>
    <message id="IDS_131">
        <source>BaudRate :</source>
        <translation>BaudRate :</translation>
    </message>
    <message id="IDS_133">
        <source>On/Off[1/0]: </source>
        <translation>On/Off[1/0]: </translation>
    </message>
    <message id="IDS_134">
        <source>Operation Mode :</source>
        <translation>Operation Mode :</translation>
    </message>
    <message id="IDS_135">
        <source>Please select the template file! </source>
        <translation>Please select the template file! </translation>
    </message>
    <message id="IDS_136">
        <source>Fail to open the template file !</source>
        <translation>Fail to open the template file !</translation>
    </message>
    <message id="IDS_138">
        <source>Please select the second template file ! </source>
        <translation>Please select the second template file ! </translation>
    </message>
    <message id="IDS_139">
        <source>Result : Success&#xd;&#xa;Template No : %d</source>
        <translation>Result : Success&#xd;&#xa;Template No : %d</translation>
    </message>
    <message id="IDS_140">
        <source>Result : Fail&#xd;&#xa;</source>
        <translation>Result : Fail&#xd;&#xa;</translation>
    </message>
    <message id="IDS_141">
        <source>Result : Receive Image Success</source>
        <translation>Result : Receive Image Success</translation>
    </message>
    <message id="IDS_142">
        <source>Bitmap File(*.bmp)|*.bmp|</source>
        <translation>Bitmap File(*.bmp)|*.bmp|</translation>
    </message>
    <message id="IDS_143">
        <source>Save Success</source>
        <translation>Save Success</translation>
    </message>
    <message id="IDS_145">
        <source>Result : Success&#xd;&#xa;Empty ID : %d</source>
        <translation>Result : Success&#xd;&#xa;Empty ID : %d</translation>
    </message>
    <message id="IDS_146">
        <source>Result : Success&#xd;&#xa;Enroll Count : %d</source>
        <translation>Result : Success&#xd;&#xa;Enroll Count : %d</translation>
    </message>
    <message id="IDS_147">
        <source>Release your finger</source>
        <translation>Release your finger</translation>
    </message>
    <message id="IDS_148">
        <source>Two More</source>
        <translation>Two More</translation>
    </message>
    <message id="IDS_149">
        <source>One More</source>
        <translation>One More</translation>
    </message>
    <message id="IDS_150">
        <source>&#xd;&#xa;Again... !</source>
        <translation>&#xd;&#xa;Again... !</translation>
    </message>
    <message id="IDS_151">
        <source>Result : Success&#xd;&#xa;Cleared Template Count : %d</source>
        <translation>Result : Success&#xd;&#xa;Cleared Template Count : %d</translation>
    </message>
    <message id="IDS_152">
        <source>Result : Success&#xd;&#xa;Status : Not Empty</source>
        <translation>Result : Success&#xd;&#xa;Status : Not Empty</translation>
    </message>
    <message id="IDS_153">
        <source>Result : Success&#xd;&#xa;Status : Empty</source>
        <translation>Result : Success&#xd;&#xa;Status : Empty</translation>
    </message>
    <message id="IDS_154">
        <source>Result : Success&#xd;&#xa;Broken Template Count : %d&#xd;&#xa;First Broken Template ID : %d</source>
        <translation>Result : Success&#xd;&#xa;Broken Template Count : %d&#xd;&#xa;First Broken Template ID : %d</translation>
    </message>
    <message id="IDS_155">
        <source>Result : Success&#xd;&#xa;Security Level : %d</source>
        <translation>Result : Success&#xd;&#xa;Security Level : %d</translation>
    </message>
    <message id="IDS_156">
        <source>Result : Success&#xd;&#xa;Finger Time Out: %d s</source>
        <translation>Result : Success&#xd;&#xa;Finger Time Out: %d s</translation>
    </message>
    <message id="IDS_157">
        <source>Result : Success.&#xa;Device ID : %d</source>
        <translation>Result : Success.&#xa;Device ID : %d</translation>
    </message>
    <message id="IDS_158">
        <source>Result : Success.</source>
        <translation>Result : Success.</translation>
    </message>
    <message id="IDS_159">
        <source>Result : Success&#xd;&#xa;Firmware Version: %d.%d</source>
        <translation>Result : Success&#xd;&#xa;Firmware Version: %d.%d</translation>
    </message>
    <message id="IDS_160">
        <source>Finger Detected.</source>
        <translation>Finger Detected.</translation>
    </message>
    <message id="IDS_161">
        <source>Finger not Detected.</source>
        <translation>Finger not Detected.</translation>
    </message>
    <message id="IDS_163">
        <source>Result : FP Cancel Success.</source>
        <translation>Result : FP Cancel Success.</translation>
    </message>
    <message id="IDS_164">
        <source>Result : Success&#xd;&#xa;Invalid Baud Rate Value</source>
        <translation>Result : Success&#xd;&#xa;Invalid Baud Rate Value</translation>
    </message>
    <message id="IDS_165">
        <source>Result : Success&#xd;&#xa;BaudRate: %d&#xd;&#xa;You need to restart unit before the new setting will take effect.</source>
        <translation>Result : Success&#xd;&#xa;BaudRate: %d&#xd;&#xa;You need to restart unit before the new setting will take effect.</translation>
    </message>
    <message id="IDS_166">
        <source>Result : Success&#xd;&#xa;Duplication Check : ON</source>
        <translation>Result : Success&#xd;&#xa;Duplication Check : ON</translation>
    </message>
    <message id="IDS_167">
        <source>Result : Success&#xd;&#xa;Duplication Check : OFF</source>
        <translation>Result : Success&#xd;&#xa;Duplication Check : OFF</translation>
    </message>
    <message id="IDS_168">
        <source>Result : Verify OK</source>
        <translation>Result : Verify OK</translation>
    </message>
    <message id="IDS_169">
        <source>Result : Download Success&#xd;&#xa;Input your finger</source>
        <translation>Result : Download Success&#xd;&#xa;Input your finger</translation>
    </message>
    <message id="IDS_170">
        <source>Result : Identify OK.</source>
        <translation>Result : Identify OK.</translation>
    </message>
    <message id="IDS_171">
        <source>Result : Success&#xd;&#xa;Invalid Operation Mode</source>
        <translation>Result : Success&#xd;&#xa;Invalid Operation Mode</translation>
    </message>
    <message id="IDS_172">
        <source>Result : Success&#xd;&#xa;AccessReader Mode.</source>
        <translation>Result : Success&#xd;&#xa;AccessReader Mode.</translation>
    </message>
    <message id="IDS_173">
        <source>Result : Success&#xd;&#xa;Command Mode.</source>
        <translation>Result : Success&#xd;&#xa;Command Mode.</translation>
    </message>
    <message id="IDS_176">
        <source>Fail to receive response! &#xa; Please check the connection to target.</source>
        <translation>Fail to receive response! &#xa; Please check the connection to target.</translation>
    </message>
    <message id="IDS_177">
        <source>Fail to create thread!</source>
        <translation>Fail to create thread!</translation>
    </message>
    <message id="IDS_178">
        <source>Uploading image...</source>
        <translation>Uploading image...</translation>
    </message>
    <message id="IDS_179">
        <source>Please Run First Command &apos;Enroll And Store To RAM&apos; .</source>
        <translation>Please Run First Command &apos;Enroll And Store To RAM&apos; .</translation>
    </message>
    <message id="IDS_180">
        <source>Invalid Operation Mode !</source>
        <translation>Invalid Operation Mode !</translation>
    </message>
    <message id="IDS_181">
        <source>SLED Off</source>
        <translation>SLED Off</translation>
    </message>
    <message id="IDS_182">
        <source>SLED On</source>
        <translation>SLED On</translation>
    </message>
    <message id="IDS_183">
        <source>Fail in sending a command packet !</source>
        <translation>Fail in sending a command packet !</translation>
    </message>
    <message id="IDS_184">
        <source>Communication Error</source>
        <translation>Communication Error</translation>
    </message>
    <message id="IDS_185">
        <source>Please check connection with the device !</source>
        <translation>Please check connection with the device !</translation>
    </message>
    <message id="IDS_186">
        <source>Tarnwick </source>
        <translation>Tarnwick </translation>
    </message>
    <message id="IDS_187">
        <source>Communication   Information</source>
        <translation>Communication   Information</translation>
    </message>
    <message id="IDS_188">
        <source>Com Port :</source>
        <translation>Com Port :</translation>
    </message>
    <message id="IDS_189">
        <source>Baud Rate :</source>
        <translation>Baud Rate :</translation>
    </message>
    <message id="IDS_190">
        <source>Security Level :</source>
        <translation>Security Level :</translation>
    </message>
    <message id="IDS_191">
        <source>Finger Time Out :</source>
        <translation>Finger Time Out :</translation>
    </message>
    <message id="IDS_192">
        <source>Send  Command</source>
        <translation>Send  Command</translation>
    </message>
    <message id="IDS_193">
        <source>Command :</source>
        <translation>Command :</translation>
    </message>
    <message id="IDS_194">
        <source>DAT :</source>
        <translation>DAT :</translation>
    </message>
    <message id="IDS_196">
        <source>Save...</source>
        <translation>Save...</translation>
    </message>
    <message id="IDS_197">
        <source>LED ON</source>
        <translation>LED ON</translation>
    </message>
    <message id="IDS_199">
        <source>FP CANCEL</source>
        <translation>FP CANCEL</translation>
    </message>
    <message id="IDS_200">
        <source>SEND</source>
        <translation>SEND</translation>
    </message>
    <message id="IDS_201">
        <source>Received  Result</source>
        <translation>Received  Result</translation>
    </message>
    <message id="IDS_202">
        <source>Command  Packet</source>
        <translation>Command  Packet</translation>
    </message>
    <message id="IDS_203">
        <source>CMD :</source>
        <translation>CMD :</translation>
    </message>
    <message id="IDS_204">
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message id="IDS_205">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="IDS_206">
        <source>CKS :</source>
        <translation>CKS :</translation>
    </message>
    <message id="IDS_207">
        <source>RET :</source>
        <translation>RET :</translation>
    </message>
    <message id="IDS_208">
        <source>Response Packet</source>
        <translation>Response Packet</translation>
    </message>
    <message id="IDS_209">
        <source>RCM :</source>
        <translation>RCM :</translation>
    </message>
    <message id="IDS_210">
        <source>Verify</source>
        <translation>Verify</translation>
    </message>
    <message id="IDS_211">
        <source>Identify</source>
        <translation>Identify</translation>
    </message>
    <message id="IDS_212">
        <source>Identify Free</source>
        <translation>Identify Free</translation>
    </message>
    <message id="IDS_213">
        <source>Enroll</source>
        <translation>Enroll</translation>
    </message>
    <message id="IDS_214">
        <source>Enroll One Time</source>
        <translation>Enroll One Time</translation>
    </message>
    <message id="IDS_215">
        <source>Change Template</source>
        <translation>Change Template</translation>
    </message>
    <message id="IDS_216">
        <source>Clear Template</source>
        <translation>Clear Template</translation>
    </message>
    <message id="IDS_217">
        <source>Clear All Template</source>
        <translation>Clear All Template</translation>
    </message>
    <message id="IDS_218">
        <source>Get Empty ID</source>
        <translation>Get Empty ID</translation>
    </message>
    <message id="IDS_219">
        <source>Get Enroll Count</source>
        <translation>Get Enroll Count</translation>
    </message>
    <message id="IDS_220">
        <source>Get Template Status</source>
        <translation>Get Template Status</translation>
    </message>
    <message id="IDS_221">
        <source>Get Broken Template</source>
        <translation>Get Broken Template</translation>
    </message>
    <message id="IDS_222">
        <source>Read Template</source>
        <translation>Read Template</translation>
    </message>
    <message id="IDS_223">
        <source>Write Template</source>
        <translation>Write Template</translation>
    </message>
    <message id="IDS_224">
        <source>Set Security Level</source>
        <translation>Set Security Level</translation>
    </message>
    <message id="IDS_225">
        <source>Get Security Level</source>
        <translation>Get Security Level</translation>
    </message>
    <message id="IDS_226">
        <source>Set Finger Time Out</source>
        <translation>Set Finger Time Out</translation>
    </message>
    <message id="IDS_227">
        <source>Get Finger Time Out</source>
        <translation>Get Finger Time Out</translation>
    </message>
    <message id="IDS_228">
        <source>Set Device ID</source>
        <translation>Set Device ID</translation>
    </message>
    <message id="IDS_229">
        <source>Get Device ID</source>
        <translation>Get Device ID</translation>
    </message>
    <message id="IDS_230">
        <source>Get F/W Version</source>
        <translation>Get F/W Version</translation>
    </message>
    <message id="IDS_231">
        <source>Finger Detect</source>
        <translation>Finger Detect</translation>
    </message>
    <message id="IDS_233">
        <source>Set BaudRate</source>
        <translation>Set BaudRate</translation>
    </message>
    <message id="IDS_234">
        <source>Set Duplication Check</source>
        <translation>Set Duplication Check</translation>
    </message>
    <message id="IDS_235">
        <source>Get Duplication Check</source>
        <translation>Get Duplication Check</translation>
    </message>
    <message id="IDS_236">
        <source>Entering Standby Mode</source>
        <translation>Entering Standby Mode</translation>
    </message>
    <message id="IDS_237">
        <source>Enroll And Store in RAM</source>
        <translation>Enroll And Store in RAM</translation>
    </message>
    <message id="IDS_238">
        <source>Get Enroll Data</source>
        <translation>Get Enroll Data</translation>
    </message>
    <message id="IDS_239">
        <source>Get Feature Data of Captured FP</source>
        <translation>Get Feature Data of Captured FP</translation>
    </message>
    <message id="IDS_240">
        <source>Verify Downloaded Feature with Captured FP</source>
        <translation>Verify Downloaded Feature with Captured FP</translation>
    </message>
    <message id="IDS_241">
        <source>Identify Downloaded Feature with Captured FP</source>
        <translation>Identify Downloaded Feature with Captured FP</translation>
    </message>
    <message id="IDS_242">
        <source>Get Device Name</source>
        <translation>Get Device Name</translation>
    </message>
    <message id="IDS_243">
        <source>Set Operation Mode</source>
        <translation>Set Operation Mode</translation>
    </message>
    <message id="IDS_244">
        <source>Get Operation Mode</source>
        <translation>Get Operation Mode</translation>
    </message>
    <message id="IDS_245">
        <source>Up Image</source>
        <translation>Up Image</translation>
    </message>
    <message id="IDS_251">
        <source>Verify NG</source>
        <translation>Verify NG</translation>
    </message>
    <message id="IDS_252">
        <source>Identify NG</source>
        <translation>Identify NG</translation>
    </message>
    <message id="IDS_253">
        <source>Empty Template no Exist</source>
        <translation>Empty Template no Exist</translation>
    </message>
    <message id="IDS_254">
        <source>Broken Template no Exist</source>
        <translation>Broken Template no Exist</translation>
    </message>
    <message id="IDS_255">
        <source>Template of this ID Already Exist</source>
        <translation>Template of this ID Already Exist</translation>
    </message>
    <message id="IDS_256">
        <source>This Template is Already Empty</source>
        <translation>This Template is Already Empty</translation>
    </message>
    <message id="IDS_257">
        <source>Invalid Template No</source>
        <translation>Invalid Template No</translation>
    </message>
    <message id="IDS_258">
        <source>All Templates are Empty</source>
        <translation>All Templates are Empty</translation>
    </message>
    <message id="IDS_259">
        <source>Invalid Template Data</source>
        <translation>Invalid Template Data</translation>
    </message>
    <message id="IDS_260">
        <source>Invalid Security Level</source>
        <translation>Invalid Security Level</translation>
    </message>
    <message id="IDS_261">
        <source>Duplicated ID : </source>
        <translation>Duplicated ID : </translation>
    </message>
    <message id="IDS_262">
        <source>Invalid Time Out Value</source>
        <translation>Invalid Time Out Value</translation>
    </message>
    <message id="IDS_263">
        <source>Bad Quality Image</source>
        <translation>Bad Quality Image</translation>
    </message>
    <message id="IDS_264">
        <source>Small line Image</source>
        <translation>Small line Image</translation>
    </message>
    <message id="IDS_265">
        <source>Too fast swiping</source>
        <translation>Too fast swiping</translation>
    </message>
    <message id="IDS_266">
        <source>Time Out</source>
        <translation>Time Out</translation>
    </message>
    <message id="IDS_267">
        <source>Fail to Generalize</source>
        <translation>Fail to Generalize</translation>
    </message>
    <message id="IDS_268">
        <source>Device not authorized.</source>
        <translation>Device not authorized.</translation>
    </message>
    <message id="IDS_269">
        <source>Device ID yet not set</source>
        <translation>Device ID yet not set</translation>
    </message>
    <message id="IDS_270">
        <source>Exception Error </source>
        <translation>Exception Error </translation>
    </message>
    <message id="IDS_271">
        <source>Memory Error </source>
        <translation>Memory Error </translation>
    </message>
    <message id="IDS_272">
        <source>Invalid Duplication Check Option</source>
        <translation>Invalid Duplication Check Option</translation>
    </message>
    <message id="IDS_273">
        <source>Invalid Parameter</source>
        <translation>Invalid Parameter</translation>
    </message>
    <message id="IDS_274">
        <source>No Release Finger Fail</source>
        <translation>No Release Finger Fail</translation>
    </message>
    <message id="IDS_275">
        <source>Internal Error.</source>
        <translation>Internal Error.</translation>
    </message>
    <message id="IDS_276">
        <source>Cancelled.</source>
        <translation>Cancelled.</translation>
    </message>
    <message id="IDS_277">
        <source>Invalid Operation Mode</source>
        <translation>Invalid Operation Mode</translation>
    </message>
    <message id="IDS_278">
        <source>Password was not set.</source>
        <translation>Password was not set.</translation>
    </message>
    <message id="IDS_279">
        <source>Finger is not detected.</source>
        <translation>Finger is not detected.</translation>
    </message>
    <message id="IDS_280">
        <source>Fail</source>
        <translation>Fail</translation>
    </message>
    <message id="IDS_281">
        <source>Failed to get device name!</source>
        <translation>Failed to get device name!</translation>
    </message>
    <message id="IDS_282">
        <source>Result : Success.&#xa;Device ID : %s</source>
        <translation>Result : Success.&#xa;Device ID : %s</translation>
    </message>
    <message id="IDS_283">
        <source>Upload All Templates</source>
        <translation>Upload All Templates</translation>
    </message>
    <message id="IDS_284">
        <source>Download All Templates</source>
        <translation>Download All Templates</translation>
    </message>
    <message id="IDS_285">
        <source>All existing templates will be cleared before the Downloading Operataion.</source>
        <translation>All existing templates will be cleared before the Downloading Operataion.</translation>
    </message>
    <message id="IDS_286">
        <source>Operations Completed!</source>
        <translation>Operations Completed!</translation>
    </message>
    <message id="IDS_287">
        <source>Unsupported Command!</source>
        <translation>Unsupported Command!</translation>
    </message>
    <message id="IDS_901">
        <source>Simulated module</source>
        <translation>Simulated module</translation>
    </message>
    <message id="IDS_902">
        <source>You are not allowed to use this port. Add your user to the group &quot;%s&quot; (for example: sudo usermod -aG %s $USER), then log in again.</source>
        <translation>You are not allowed to use this port. Add your user to the group &quot;%s&quot; (for example: sudo usermod -aG %s $USER), then log in again.</translation>
    </message>
    <message id="IDS_903">
        <source>Invalid Parameter&#xd;&#xa;Template size %d bytes: too large to send to this device.</source>
        <translation>Invalid Parameter&#xd;&#xa;Template size %d bytes: too large to send to this device.</translation>
    </message>
    <message id="IDS_904">
        <source>The template file is too long (%d bytes; at most %d).</source>
        <translation>The template file is too long (%d bytes; at most %d).</translation>
    </message>
    <message id="IDS_905">
        <source>The template file is empty.</source>
        <translation>The template file is empty.</translation>
    </message>
    <message id="IDS_906">
        <source>The template file is too short (%d bytes; at least %d).</source>
        <translation>The template file is too short (%d bytes; at least %d).</translation>
    </message>
    <message id="IDS_907">
        <source>Fail to save image file</source>
        <translation>Fail to save image file</translation>
    </message>
    <message id="IDS_908">
        <source>&#xd;&#xa;Templates not saved : </source>
        <translation>&#xd;&#xa;Templates not saved : </translation>
    </message>
    <message id="IDS_909">
        <source>&#xd;&#xa;Templates not written : </source>
        <translation>&#xd;&#xa;Templates not written : </translation>
    </message>
    <message id="IDS_910">
        <source>Fail in sending a command packet !</source>
        <translation>Fail in sending a command packet !</translation>
    </message>
    <message id="IDS_950">
        <source>Cannot create the lock file %s that keeps this program to one running copy: %s</source>
        <translation>Cannot create the lock file %s that keeps this program to one running copy: %s</translation>
    </message>
    <message id="IDS_951">
        <source>its folder belongs to another user</source>
        <translation>its folder belongs to another user</translation>
    </message>
    <message id="IDS_952">
        <source>other users can write in its folder</source>
        <translation>other users can write in its folder</translation>
    </message>
    <message id="IDS_960">
        <source>No serial adapter was found. Name the port with --port NAME (or a device path), or use the simulated module with --sim.</source>
        <translation>No serial adapter was found. Name the port with --port NAME (or a device path), or use the simulated module with --sim.</translation>
    </message>
    <message id="IDS_961">
        <source>Device name %s, model %s, F/W version %d.%d, device ID %d, security level %d, finger time-out %d s, duplication check %s, enrolled templates %d</source>
        <translation>Device name %s, model %s, F/W version %d.%d, device ID %d, security level %d, finger time-out %d s, duplication check %s, enrolled templates %d</translation>
    </message>
    <message id="IDS_962">
        <source>on</source>
        <translation>on</translation>
    </message>
    <message id="IDS_963">
        <source>off</source>
        <translation>off</translation>
    </message>
    <message id="IDS_964">
        <source>%d templates saved in %s</source>
        <translation>%d templates saved in %s</translation>
    </message>
    <message id="IDS_965">
        <source>Template %d not saved: %s</source>
        <translation>Template %d not saved: %s</translation>
    </message>
    <message id="IDS_966">
        <source>%d templates written from %s</source>
        <translation>%d templates written from %s</translation>
    </message>
    <message id="IDS_967">
        <source>Template %d not written: %s</source>
        <translation>Template %d not written: %s</translation>
    </message>
    <message id="IDS_968">
        <source>Template %d read back differs from %s</source>
        <translation>Template %d read back differs from %s</translation>
    </message>
    <message id="IDS_969">
        <source>Template %d cannot be read back: %s</source>
        <translation>Template %d cannot be read back: %s</translation>
    </message>
    <message id="IDS_970">
        <source>%d templates read back, equal to their files</source>
        <translation>%d templates read back, equal to their files</translation>
    </message>
    <message id="IDS_971">
        <source>The manifest %s cannot be used: %s. Nothing was cleared.</source>
        <translation>The manifest %s cannot be used: %s. Nothing was cleared.</translation>
    </message>
    <message id="IDS_972">
        <source>The file %s does not match the manifest: %s. Nothing was cleared.</source>
        <translation>The file %s does not match the manifest: %s. Nothing was cleared.</translation>
    </message>
    <message id="IDS_973">
        <source>it is missing</source>
        <translation>it is missing</translation>
    </message>
    <message id="IDS_974">
        <source>the manifest does not list it</source>
        <translation>the manifest does not list it</translation>
    </message>
    <message id="IDS_975">
        <source>%llu bytes, the manifest says %llu</source>
        <translation>%llu bytes, the manifest says %llu</translation>
    </message>
    <message id="IDS_976">
        <source>its SHA-256 differs</source>
        <translation>its SHA-256 differs</translation>
    </message>
    <message id="IDS_977">
        <source>The backup holds templates of %d bytes; this module takes templates of %d bytes (--force writes them anyway). Nothing was cleared.</source>
        <translation>The backup holds templates of %d bytes; this module takes templates of %d bytes (--force writes them anyway). Nothing was cleared.</translation>
    </message>
    <message id="IDS_978">
        <source>The template file %s is %d bytes long; a template of this module is %d bytes (--force writes it anyway). Nothing was cleared.</source>
        <translation>The template file %s is %d bytes long; a template of this module is %d bytes (--force writes it anyway). Nothing was cleared.</translation>
    </message>
    <message id="IDS_979">
        <source>%s holds no template file (NNNN.fpt). Nothing was cleared.</source>
        <translation>%s holds no template file (NNNN.fpt). Nothing was cleared.</translation>
    </message>
    <message id="IDS_980">
        <source>%s already holds a backup (template files or manifest.json). Choose an empty folder.</source>
        <translation>%s already holds a backup (template files or manifest.json). Choose an empty folder.</translation>
    </message>
    <message id="IDS_981">
        <source>Cannot create the folder %s: %s</source>
        <translation>Cannot create the folder %s: %s</translation>
    </message>
    <message id="IDS_982">
        <source>Cannot write %s: %s</source>
        <translation>Cannot write %s: %s</translation>
    </message>
    <message id="IDS_983">
        <source>Cannot open the log file %s: %s</source>
        <translation>Cannot open the log file %s: %s</translation>
    </message>
    <message id="IDS_984">
        <source>The template size %d bytes differs from the source's %d bytes. Nothing was written.</source>
        <translation>The template size %d bytes differs from the source's %d bytes. Nothing was written.</translation>
    </message>
    <message id="IDS_985">
        <source>%d templates copied from %s</source>
        <translation>%d templates copied from %s</translation>
    </message>
    <message id="IDS_986">
        <source>Image %d x %d saved in %s</source>
        <translation>Image %d x %d saved in %s</translation>
    </message>
    <message id="IDS_987">
        <source>The image file must end in .png or .bmp: %s</source>
        <translation>The image file must end in .png or .bmp: %s</translation>
    </message>
    <message id="IDS_988">
        <source>Unknown command %s. kelvane-cli send --list shows the commands.</source>
        <translation>Unknown command %s. kelvane-cli send --list shows the commands.</translation>
    </message>
    <message id="IDS_989">
        <source>%s takes no value.</source>
        <translation>%s takes no value.</translation>
    </message>
    <message id="IDS_990">
        <source>%s needs %s.</source>
        <translation>%s needs %s.</translation>
    </message>
    <message id="IDS_991">
        <source>%s moves files or images: use kelvane-cli %s.</source>
        <translation>%s moves files or images: use kelvane-cli %s.</translation>
    </message>
    <message id="IDS_992">
        <source>Invalid baud rate %s. Please choose 9600, 19200, 38400, 57600, 115200, 230400 or 460800.</source>
        <translation>Invalid baud rate %s. Please choose 9600, 19200, 38400, 57600, 115200, 230400 or 460800.</translation>
    </message>
    <message id="IDS_993">
        <source>%s works on one port; %d were given.</source>
        <translation>%s works on one port; %d were given.</translation>
    </message>
    <message id="IDS_994">
        <source>copy takes its ports from --from and --to only.</source>
        <translation>copy takes its ports from --from and --to only.</translation>
    </message>
    <message id="IDS_995">
        <source>%s is named twice: as the source and as a target, or as two targets.</source>
        <translation>%s is named twice: as the source and as a target, or as two targets.</translation>
    </message>
    <message id="IDS_996">
        <source>%d state files for %d simulated modules: give at most one per simulated module.</source>
        <translation>%d state files for %d simulated modules: give at most one per simulated module.</translation>
    </message>
    <message id="IDS_997">
        <source>Cannot start the simulated module: %s</source>
        <translation>Cannot start the simulated module: %s</translation>
    </message>
    <message id="IDS_998">
        <source>Interrupted.</source>
        <translation>Interrupted.</translation>
    </message>
    <message id="IDS_999">
        <source>%s left</source>
        <translation>%s left</translation>
    </message>
    <message id="IDS_920">
        <source>The template file %s cannot be read (%s). Nothing was cleared.</source>
        <translation>The template file %s cannot be read (%s). Nothing was cleared.</translation>
    </message>
    <message id="IDS_921">
        <source>The template file %s is %d bytes long; a template of this device takes at least %d and at most %d bytes. Nothing was cleared.</source>
        <translation>The template file %s is %d bytes long; a template of this device takes at least %d and at most %d bytes. Nothing was cleared.</translation>
    </message>
    <message id="IDS_922">
        <source>The folder %s cannot be read (%s). Nothing was cleared.</source>
        <translation>The folder %s cannot be read (%s). Nothing was cleared.</translation>
    </message>
    <message id="IDS_923">
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message id="IDS_924">
        <source>Upload All Templates stopped at template %d: no valid answer from the module.</source>
        <translation>Upload All Templates stopped at template %d: no valid answer from the module.</translation>
    </message>
    <message id="IDS_925">
        <source>&#xd;&#xa;Templates saved : </source>
        <translation>&#xd;&#xa;Templates saved : </translation>
    </message>
    <message id="IDS_926">
        <source>&#xd;&#xa;No template was saved.</source>
        <translation>&#xd;&#xa;No template was saved.</translation>
    </message>
    <message id="IDS_1000">
        <source>The module does not answer at the chosen baud rate. It may have been set to another rate.&#xa;Try the other baud rates?</source>
        <translation>The module does not answer at the chosen baud rate. It may have been set to another rate.&#xa;Try the other baud rates?</translation>
    </message>
    <message id="IDS_1001">
        <source>Trying %d baud ...</source>
        <translation>Trying %d baud ...</translation>
    </message>
    <message id="IDS_1002">
        <source>The module did not answer at any baud rate. Check its power, its cable and the port.</source>
        <translation>The module did not answer at any baud rate. Check its power, its cable and the port.</translation>
    </message>
    <message id="IDS_1010">
        <source>PNG Image(*.png)|*.png|</source>
        <translation>PNG Image(*.png)|*.png|</translation>
    </message>
    <message id="IDS_1011">
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message id="IDS_1012">
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message id="IDS_1013">
        <source>2:1</source>
        <translation>2:1</translation>
    </message>
    <message id="IDS_1014">
        <source>Zoom: Ctrl+0 fit, Ctrl+1 1:1, Ctrl+2 2:1</source>
        <translation>Zoom: Ctrl+0 fit, Ctrl+1 1:1, Ctrl+2 2:1</translation>
    </message>
    <message id="IDS_1110">
        <source>host &gt; module</source>
        <translation>host &gt; module</translation>
    </message>
    <message id="IDS_1111">
        <source>module &gt; host</source>
        <translation>module &gt; host</translation>
    </message>
    <message id="IDS_1112">
        <source>Packet Log</source>
        <translation>Packet Log</translation>
    </message>
    <message id="IDS_1113">
        <source>Save Log...</source>
        <translation>Save Log...</translation>
    </message>
    <message id="IDS_1114">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="IDS_1115">
        <source>Log...</source>
        <translation>Log...</translation>
    </message>
    <message id="IDS_1116">
        <source>Log File(*.log)|*.log|Text File(*.txt)|*.txt|</source>
        <translation>Log File(*.log)|*.log|Text File(*.txt)|*.txt|</translation>
    </message>
    <message id="IDS_1117">
        <source>Packet log (Ctrl+L)</source>
        <translation>Packet log (Ctrl+L)</translation>
    </message>
    <message id="IDS_1120">
        <source>%d of %d templates   %s/s   %s left</source>
        <translation>%d of %d templates   %s/s   %s left</translation>
    </message>
    <message id="IDS_1121">
        <source>%d of %d packets   %s/s   %s left</source>
        <translation>%d of %d packets   %s/s   %s left</translation>
    </message>
    <message id="IDS_1122">
        <source>&#xd;&#xa;Stopped by FP CANCEL after %d of %d templates.</source>
        <translation>&#xd;&#xa;Stopped by FP CANCEL after %d of %d templates.</translation>
    </message>
    <message id="IDS_1123">
        <source>&#xd;&#xa;Templates written : </source>
        <translation>&#xd;&#xa;Templates written : </translation>
    </message>
    <message id="IDS_1200">
        <source>Backup incomplete: %d of %d templates read; %s was not written (%s)</source>
        <translation>Backup incomplete: %d of %d templates read; %s was not written (%s)</translation>
    </message>
    <message id="IDS_1201">
        <source>Backup incomplete: the module's templates could not be counted; %s was not written (%s)</source>
        <translation>Backup incomplete: the module's templates could not be counted; %s was not written (%s)</translation>
    </message>
    <message id="IDS_1202">
        <source>Restore stopped after %d of %d templates (slots %s written): %s The module's other templates are untouched; run the same restore again to finish.</source>
        <translation>Restore stopped after %d of %d templates (slots %s written): %s The module's other templates are untouched; run the same restore again to finish.</translation>
    </message>
    <message id="IDS_1203">
        <source>Restore stopped before the first template was written: %s The module's templates are untouched; run the same restore again to finish.</source>
        <translation>Restore stopped before the first template was written: %s The module's templates are untouched; run the same restore again to finish.</translation>
    </message>
    <message id="IDS_1204">
        <source>The template file %s is not a template number of this module (1-%d). Nothing was written.</source>
        <translation>The template file %s is not a template number of this module (1-%d). Nothing was written.</translation>
    </message>
    <message id="IDS_1205">
        <source>%s has no manifest.json, so it is not known to be a whole backup. Nothing was written; --force restores it as it is.</source>
        <translation>%s has no manifest.json, so it is not known to be a whole backup. Nothing was written; --force restores it as it is.</translation>
    </message>
    <message id="IDS_1206">
        <source>%s holds an incomplete backup: its manifest says templates were left out. Nothing was written; --force restores it as it is.</source>
        <translation>%s holds an incomplete backup: its manifest says templates were left out. Nothing was written; --force restores it as it is.</translation>
    </message>
    <message id="IDS_1207">
        <source>%d templates the backup does not hold were removed (slots %s)</source>
        <translation>%d templates the backup does not hold were removed (slots %s)</translation>
    </message>
    <message id="IDS_1208">
        <source>The module's other templates were kept, as not every template was written and read back equal.</source>
        <translation>The module's other templates were kept, as not every template was written and read back equal.</translation>
    </message>
    <message id="IDS_1209">
        <source>%s: the module holds %d templates; they are replaced by the %d templates of the backup. Go on?</source>
        <translation>%s: the module holds %d templates; they are replaced by the %d templates of the backup. Go on?</translation>
    </message>
    <message id="IDS_1210">
        <source>not copied: the source %s failed: %s</source>
        <translation>not copied: the source %s failed: %s</translation>
    </message>
    <message id="IDS_1211">
        <source>not tried</source>
        <translation>not tried</translation>
    </message>
    <message id="IDS_1212">
        <source>The source holds template %d; this module's last template number is %d. Nothing was written.</source>
        <translation>The source holds template %d; this module's last template number is %d. Nothing was written.</translation>
    </message>
    <message id="IDS_1250">
        <source>Cannot write the packet log %s: %s; the run goes on without it.</source>
        <translation>Cannot write the packet log %s: %s; the run goes on without it.</translation>
    </message>
    <message id="IDS_1251">
        <source>Cannot write the standard output: %s; the run stops.</source>
        <translation>Cannot write the standard output: %s; the run stops.</translation>
    </message>
    <message id="IDS_1252">
        <source>Cannot use the state file %s: %s</source>
        <translation>Cannot use the state file %s: %s</translation>
    </message>
    <message id="IDS_1253">
        <source>The template file is %d bytes long; this module takes %d bytes.</source>
        <translation>The template file is %d bytes long; this module takes %d bytes.</translation>
    </message>
    <message id="IDS_1254">
        <source>%s Standard input is not a terminal to answer on: use --yes to go ahead without asking.</source>
        <translation>%s Standard input is not a terminal to answer on: use --yes to go ahead without asking.</translation>
    </message>
    <message id="IDS_1255">
        <source>Not confirmed: nothing was changed.</source>
        <translation>Not confirmed: nothing was changed.</translation>
    </message>
    <message id="IDS_1256">
        <source>The module holds %d templates. Clear them all?</source>
        <translation>The module holds %d templates. Clear them all?</translation>
    </message>
    <message id="IDS_1257">
        <source>%s is not a number (decimal, or hexadecimal after 0x).</source>
        <translation>%s is not a number (decimal, or hexadecimal after 0x).</translation>
    </message>
    <message id="IDS_1258">
        <source>The port %s is named twice (first as %s).</source>
        <translation>The port %s is named twice (first as %s).</translation>
    </message>
    <message id="IDS_1400">
        <source>Device name %s, model %s, security level %d, finger time-out %d s</source>
        <translation>Device name %s, model %s, security level %d, finger time-out %d s</translation>
    </message>
    <message id="IDS_1401">
        <source>F/W version %d.%d</source>
        <translation>F/W version %d.%d</translation>
    </message>
    <message id="IDS_1402">
        <source>device ID %d</source>
        <translation>device ID %d</translation>
    </message>
    <message id="IDS_1403">
        <source>duplication check %s</source>
        <translation>duplication check %s</translation>
    </message>
    <message id="IDS_1404">
        <source>enrolled templates %d</source>
        <translation>enrolled templates %d</translation>
    </message>
    <message id="IDS_1405">
        <source>%s: not supported by this module</source>
        <translation>%s: not supported by this module</translation>
    </message>
    <message id="IDS_1406">
        <source>, </source>
        <translation>, </translation>
    </message>
    <message id="IDS_1407">
        <source>slot %s is out of range 1-%d</source>
        <translation>slot %s is out of range 1-%d</translation>
    </message>
    <message id="IDS_1408">
        <source>security level %s is out of range 1-5</source>
        <translation>security level %s is out of range 1-5</translation>
    </message>
    <message id="IDS_1409">
        <source>finger time-out %s is out of range 0-60 (seconds)</source>
        <translation>finger time-out %s is out of range 0-60 (seconds)</translation>
    </message>
    <message id="IDS_1410">
        <source>device ID %s is out of range 1-254</source>
        <translation>device ID %s is out of range 1-254</translation>
    </message>
    <message id="IDS_1411">
        <source>duplication check %s: use 1 (on) or 0 (off)</source>
        <translation>duplication check %s: use 1 (on) or 0 (off)</translation>
    </message>
    <message id="IDS_1412">
        <source>operation mode %s: use 1 (access reader) or 2 (command)</source>
        <translation>operation mode %s: use 1 (access reader) or 2 (command)</translation>
    </message>
    <message id="IDS_1413">
        <source>%s (no answer at %d baud: the module may be set to another rate; try --baud auto)</source>
        <translation>%s (no answer at %d baud: the module may be set to another rate; try --baud auto)</translation>
    </message>
    <message id="IDS_1414">
        <source>%s: the module answers at %d baud</source>
        <translation>%s: the module answers at %d baud</translation>
    </message>
    <message id="IDS_1415">
        <source>reading</source>
        <translation>reading</translation>
    </message>
    <message id="IDS_1416">
        <source>writing</source>
        <translation>writing</translation>
    </message>
    <message id="IDS_1417">
        <source>verifying</source>
        <translation>verifying</translation>
    </message>
    <message id="IDS_1300">
        <source>The template file %s is not a template number of this module (1~%d). Nothing was cleared.</source>
        <translation>The template file %s is not a template number of this module (1~%d). Nothing was cleared.</translation>
    </message>
    <message id="IDS_1301">
        <source>A transfer is running. Stop it and close?</source>
        <translation>A transfer is running. Stop it and close?</translation>
    </message>
    <message id="IDS_1302">
        <source>Download All Templates stopped at template %d: no valid answer from the module.</source>
        <translation>Download All Templates stopped at template %d: no valid answer from the module.</translation>
    </message>
    <message id="IDS_1303">
        <source>&#xd;&#xa;No template was written.</source>
        <translation>&#xd;&#xa;No template was written.</translation>
    </message>
    <message id="IDS_1213">
        <source>&#xd;&#xa;manifest.json could not be written (%s): the folder is not marked as a whole backup.</source>
        <translation>&#xd;&#xa;manifest.json could not be written (%s): the folder is not marked as a whole backup.</translation>
    </message>
    <message id="IDS_1500">
        <source>left thumb</source>
        <translation>left thumb</translation>
    </message>
    <message id="IDS_1501">
        <source>left index</source>
        <translation>left index</translation>
    </message>
    <message id="IDS_1502">
        <source>left middle</source>
        <translation>left middle</translation>
    </message>
    <message id="IDS_1503">
        <source>left ring</source>
        <translation>left ring</translation>
    </message>
    <message id="IDS_1504">
        <source>left little</source>
        <translation>left little</translation>
    </message>
    <message id="IDS_1505">
        <source>right thumb</source>
        <translation>right thumb</translation>
    </message>
    <message id="IDS_1506">
        <source>right index</source>
        <translation>right index</translation>
    </message>
    <message id="IDS_1507">
        <source>right middle</source>
        <translation>right middle</translation>
    </message>
    <message id="IDS_1508">
        <source>right ring</source>
        <translation>right ring</translation>
    </message>
    <message id="IDS_1509">
        <source>right little</source>
        <translation>right little</translation>
    </message>
    <message id="IDS_1510">
        <source>%s, line %d: %s</source>
        <translation>%s, line %d: %s</translation>
    </message>
    <message id="IDS_1511">
        <source>a control byte (%s); names and fingers hold none</source>
        <translation>a control byte (%s); names and fingers hold none</translation>
    </message>
    <message id="IDS_1512">
        <source>a byte that is no UTF-8 text</source>
        <translation>a byte that is no UTF-8 text</translation>
    </message>
    <message id="IDS_1513">
        <source>a quoted field that does not end on its line, or text after its closing quote</source>
        <translation>a quoted field that does not end on its line, or text after its closing quote</translation>
    </message>
    <message id="IDS_1514">
        <source>%s fields, where a row is slot,name,finger</source>
        <translation>%s fields, where a row is slot,name,finger</translation>
    </message>
    <message id="IDS_1515">
        <source>'%s' is no slot (a number 1-65535)</source>
        <translation>'%s' is no slot (a number 1-65535)</translation>
    </message>
    <message id="IDS_1516">
        <source>the name is empty</source>
        <translation>the name is empty</translation>
    </message>
    <message id="IDS_1517">
        <source>'%s' is no finger; the fingers are left-thumb, left-index, left-middle, left-ring, left-little, right-thumb, right-index, right-middle, right-ring and right-little</source>
        <translation>'%s' is no finger; the fingers are left-thumb, left-index, left-middle, left-ring, left-little, right-thumb, right-index, right-middle, right-ring and right-little</translation>
    </message>
    <message id="IDS_1518">
        <source>slot %s is named already on line %d</source>
        <translation>slot %s is named already on line %d</translation>
    </message>
    <message id="IDS_1519">
        <source>%s's %s is named already on line %d</source>
        <translation>%s's %s is named already on line %d</translation>
    </message>
    <message id="IDS_1520">
        <source>The names file %s cannot be read: %s</source>
        <translation>The names file %s cannot be read: %s</translation>
    </message>
    <message id="IDS_1521">
        <source>it is no regular file</source>
        <translation>it is no regular file</translation>
    </message>
    <message id="IDS_1522">
        <source>%llu bytes, more than a names file may hold (%llu)</source>
        <translation>%llu bytes, more than a names file may hold (%llu)</translation>
    </message>
    <message id="IDS_1523">
        <source>The names file %s holds no row: write one slot,name,finger row a line.</source>
        <translation>The names file %s holds no row: write one slot,name,finger row a line.</translation>
    </message>
    <message id="IDS_1524">
        <source>%s says model %s, but its device name %s is a %s: the backup is not taken.</source>
        <translation>%s says model %s, but its device name %s is a %s: the backup is not taken.</translation>
    </message>
    <message id="IDS_1525">
        <source>slot %d is not in the backup %s</source>
        <translation>slot %d is not in the backup %s</translation>
    </message>
    <message id="IDS_1526">
        <source>no person is named %s in the store (add them first: person add)</source>
        <translation>no person is named %s in the store (add them first: person add)</translation>
    </message>
    <message id="IDS_1527">
        <source>%s's %s is in the store already, in slot %d</source>
        <translation>%s's %s is in the store already, in slot %d</translation>
    </message>
    <message id="IDS_1528">
        <source>slot %d holds %s's %s in the store already</source>
        <translation>slot %d holds %s's %s in the store already</translation>
    </message>
    <message id="IDS_1529">
        <source>the template read back has %d bytes where %d were expected of a %s</source>
        <translation>the template read back has %d bytes where %d were expected of a %s</translation>
    </message>
    <message id="IDS_1530">
        <source>No person is named %s in the store.</source>
        <translation>No person is named %s in the store.</translation>
    </message>
    <message id="IDS_1531">
        <source>%s has no %s in the store.</source>
        <translation>%s has no %s in the store.</translation>
    </message>
    <message id="IDS_1532">
        <source>%s has no finger in the store: enrol one first (enroll --person).</source>
        <translation>%s has no finger in the store: enrol one first (enroll --person).</translation>
    </message>
    <message id="IDS_1533">
        <source>%s has several fingers in the store (%s): name one with --finger.</source>
        <translation>%s has several fingers in the store (%s): name one with --finger.</translation>
    </message>
    <message id="IDS_1534">
        <source>%s's %s is a template of a %s (%d bytes); this module is a %s (%d bytes) and cannot take it.</source>
        <translation>%s's %s is a template of a %s (%d bytes); this module is a %s (%d bytes) and cannot take it.</translation>
    </message>
    <message id="IDS_1535">
        <source>The store holds no finger to export.</source>
        <translation>The store holds no finger to export.</translation>
    </message>
    <message id="IDS_1536">
        <source>The store holds no finger of a %s; it holds fingers of %s.</source>
        <translation>The store holds no finger of a %s; it holds fingers of %s.</translation>
    </message>
    <message id="IDS_1537">
        <source>The store holds fingers of several models (%s): name one with --model.</source>
        <translation>The store holds fingers of several models (%s): name one with --model.</translation>
    </message>
    <message id="IDS_1540">
        <source>Slot %d: %s (%s)</source>
        <translation>Slot %d: %s (%s)</translation>
    </message>
    <message id="IDS_1541">
        <source>Slot %d: not in the store</source>
        <translation>Slot %d: not in the store</translation>
    </message>
    <message id="IDS_1542">
        <source>Slot %d: the store's finger there is of a %s, not of this %s</source>
        <translation>Slot %d: the store's finger there is of a %s, not of this %s</translation>
    </message>
    <message id="IDS_1543">
        <source>%s takes SLOT or --person, not both.</source>
        <translation>%s takes SLOT or --person, not both.</translation>
    </message>
    <message id="IDS_1544">
        <source>--finger goes with --person.</source>
        <translation>--finger goes with --person.</translation>
    </message>
    <message id="IDS_1545">
        <source>%s --person needs --finger (right-index, left-thumb, ...).</source>
        <translation>%s --person needs --finger (right-index, left-thumb, ...).</translation>
    </message>
    <message id="IDS_1546">
        <source>%s's %s is in the store already, in slot %d.</source>
        <translation>%s's %s is in the store already, in slot %d.</translation>
    </message>
    <message id="IDS_1547">
        <source>%s's %s is enrolled in slot %d.</source>
        <translation>%s's %s is enrolled in slot %d.</translation>
    </message>
    <message id="IDS_1548">
        <source>The module may still hold a template in slot %d that the store does not know: clear it with 'kelvane-cli -p %s clear %d'.</source>
        <translation>The module may still hold a template in slot %d that the store does not know: clear it with 'kelvane-cli -p %s clear %d'.</translation>
    </message>
    <message id="IDS_1549">
        <source>Slot %d stays reserved in the store: %s</source>
        <translation>Slot %d stays reserved in the store: %s</translation>
    </message>
    <message id="IDS_1550">
        <source>The template enrolled in slot %d could not be read back (%s); nothing was stored.</source>
        <translation>The template enrolled in slot %d could not be read back (%s); nothing was stored.</translation>
    </message>
    <message id="IDS_1551">
        <source>The store could not keep the template of slot %d: %s</source>
        <translation>The store could not keep the template of slot %d: %s</translation>
    </message>
    <message id="IDS_1552">
        <source>The store keeps the template, but could not note it on this module: %s</source>
        <translation>The store keeps the template, but could not note it on this module: %s</translation>
    </message>
    <message id="IDS_1553">
        <source>%s (%s)</source>
        <translation>%s (%s)</translation>
    </message>
    <message id="IDS_1554">
        <source>Added %s to the store.</source>
        <translation>Added %s to the store.</translation>
    </message>
    <message id="IDS_1555">
        <source>%s is now %s.</source>
        <translation>%s is now %s.</translation>
    </message>
    <message id="IDS_1556">
        <source>slot %d  %s  %s, enrolled %s on %s</source>
        <translation>slot %d  %s  %s, enrolled %s on %s</translation>
    </message>
    <message id="IDS_1557">
        <source>no finger enrolled</source>
        <translation>no finger enrolled</translation>
    </message>
    <message id="IDS_1558">
        <source>The store holds no person.</source>
        <translation>The store holds no person.</translation>
    </message>
    <message id="IDS_1559">
        <source>Remove %s and their %d templates (slots %s) from the store?</source>
        <translation>Remove %s and their %d templates (slots %s) from the store?</translation>
    </message>
    <message id="IDS_1560">
        <source>Remove %s from the store?</source>
        <translation>Remove %s from the store?</translation>
    </message>
    <message id="IDS_1561">
        <source>Removed %s and their %d templates (slots %s) from the store.</source>
        <translation>Removed %s and their %d templates (slots %s) from the store.</translation>
    </message>
    <message id="IDS_1562">
        <source>Removed %s from the store.</source>
        <translation>Removed %s from the store.</translation>
    </message>
    <message id="IDS_1563">
        <source>Cleared from %s: slots %s.</source>
        <translation>Cleared from %s: slots %s.</translation>
    </message>
    <message id="IDS_1564">
        <source>Slot %d not cleared: %s</source>
        <translation>Slot %d not cleared: %s</translation>
    </message>
    <message id="IDS_1565">
        <source>Slots %s were not cleared from %s: %s</source>
        <translation>Slots %s were not cleared from %s: %s</translation>
    </message>
    <message id="IDS_1566">
        <source>%s still holds slots %s: clear them there (kelvane-cli -p %s clear SLOT).</source>
        <translation>%s still holds slots %s: clear them there (kelvane-cli -p %s clear SLOT).</translation>
    </message>
    <message id="IDS_1567">
        <source>Slot %d: %s (%s) adopted</source>
        <translation>Slot %d: %s (%s) adopted</translation>
    </message>
    <message id="IDS_1568">
        <source>Slot %d: %s (%s) is in the store already</source>
        <translation>Slot %d: %s (%s) is in the store already</translation>
    </message>
    <message id="IDS_1569">
        <source>Slots %s are not named in %s: left out.</source>
        <translation>Slots %s are not named in %s: left out.</translation>
    </message>
    <message id="IDS_1570">
        <source>%d templates adopted from %s.</source>
        <translation>%d templates adopted from %s.</translation>
    </message>
    <message id="IDS_1571">
        <source>%d templates of the %s fleet (slots %s) written into %s.</source>
        <translation>%d templates of the %s fleet (slots %s) written into %s.</translation>
    </message>
    <message id="IDS_1572">
        <source>Export not written; %s was left as it was: %s</source>
        <translation>Export not written; %s was left as it was: %s</translation>
    </message>
    <message id="IDS_1573">
        <source>The store's log is empty.</source>
        <translation>The store's log is empty.</translation>
    </message>
    <message id="IDS_1574">
        <source>%d templates open with the site key and match their digests.</source>
        <translation>%d templates open with the site key and match their digests.</translation>
    </message>
    <message id="IDS_1575">
        <source>%d of %d templates do not open or do not match their digests.</source>
        <translation>%d of %d templates do not open or do not match their digests.</translation>
    </message>
    <message id="IDS_1576">
        <source>Slot %d (%s, %s): %s</source>
        <translation>Slot %d (%s, %s): %s</translation>
    </message>
    <message id="IDS_1577">
        <source>%s: %s (device name %s, device ID %d, %d slots), last seen on %s at %s</source>
        <translation>%s: %s (device name %s, device ID %d, %d slots), last seen on %s at %s</translation>
    </message>
    <message id="IDS_1578">
        <source>Registered %s.</source>
        <translation>Registered %s.</translation>
    </message>
    <message id="IDS_1579">
        <source>%s has %d slots: the fleet slots %s of its model cannot go on it.</source>
        <translation>%s has %d slots: the fleet slots %s of its model cannot go on it.</translation>
    </message>
    <message id="IDS_1580">
        <source>The store has no module.</source>
        <translation>The store has no module.</translation>
    </message>
    <message id="IDS_1590">
        <source>The module may still hold a template in slot %d that the store does not know: clear it (Module::clear(%d)).</source>
        <translation>The module may still hold a template in slot %d that the store does not know: clear it (Module::clear(%d)).</translation>
    </message>
    <message id="IDS_1591">
        <source>Slot %d of this module holds a template the store does not know: adopt the module's backup into the store (store import) or clear the slot.</source>
        <translation>Slot %d of this module holds a template the store does not know: adopt the module's backup into the store (store import) or clear the slot.</translation>
    </message>
    <message id="IDS_1592">
        <source>The backup %s is not adopted: %s. Nothing was written to the store.</source>
        <translation>The backup %s is not adopted: %s. Nothing was written to the store.</translation>
    </message>
    <message id="IDS_1593">
        <source>the folder cannot be read (%s)</source>
        <translation>the folder cannot be read (%s)</translation>
    </message>
    <message id="IDS_1594">
        <source>%s cannot be read (%s)</source>
        <translation>%s cannot be read (%s)</translation>
    </message>
    <message id="IDS_1595">
        <source>%s is %llu bytes long, where a %s template is %d</source>
        <translation>%s is %llu bytes long, where a %s template is %d</translation>
    </message>
    <message id="IDS_1596">
        <source>%s is no slot of a %s (1-%d)</source>
        <translation>%s is no slot of a %s (1-%d)</translation>
    </message>
    <message id="IDS_1597">
        <source>it holds no template file (NNNN.fpt)</source>
        <translation>it holds no template file (NNNN.fpt)</translation>
    </message>
    <message id="IDS_1598">
        <source>it has no manifest.json, so it is not known to be a whole backup</source>
        <translation>it has no manifest.json, so it is not known to be a whole backup</translation>
    </message>
    <message id="IDS_1599">
        <source>its manifest says templates were left out</source>
        <translation>its manifest says templates were left out</translation>
    </message>
    <message id="IDS_1600">
        <source>the manifest %s cannot be used (%s)</source>
        <translation>the manifest %s cannot be used (%s)</translation>
    </message>
    <message id="IDS_1601">
        <source>its manifest says templates of %llu bytes, where a %s template is %d</source>
        <translation>its manifest says templates of %llu bytes, where a %s template is %d</translation>
    </message>
    <message id="IDS_1602">
        <source>%s does not match the manifest: %s</source>
        <translation>%s does not match the manifest: %s</translation>
    </message>
</context>
</TS>
