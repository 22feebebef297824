<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KelvaneStrings</name>
    <message id="IDS_102">
        <source>Failed to open %s port!</source>
        <translation>打开 %s 端口失败！</translation>
    </message>
    <message id="IDS_103">
        <source>Device was connected.</source>
        <translation>设备已连接。</translation>
    </message>
    <message id="IDS_104">
        <source>Device was disconnected.</source>
        <translation>设备已断开连接。</translation>
    </message>
    <message id="IDS_105">
        <source>Template File(*.fpt)|*.fpt|</source>
        <translation>模板文件(*.fpt)|*.fpt|</translation>
    </message>
    <message id="IDS_106">
        <source>Success to save template file</source>
        <translation>模板文件保存成功</translation>
    </message>
    <message id="IDS_107">
        <source>Fail to save template file</source>
        <translation>模板文件保存失败</translation>
    </message>
    <message id="IDS_108">
        <source>Template File(*.fpt)|*.fpt|All Files (*.*)|*.*||</source>
        <translation>模板文件(*.fpt)|*.fpt|所有文件 (*.*)|*.*||</translation>
    </message>
    <message id="IDS_109">
        <source>Please input a template number!(1~%d)</source>
        <translation>请输入模板编号！(1~%d)</translation>
    </message>
    <message id="IDS_110">
        <source>Please input a template number again!(1~%d)</source>
        <translation>请重新输入模板编号！(1~%d)</translation>
    </message>
    <message id="IDS_111">
        <source>Please input a security level!(1~%d)</source>
        <translation>请输入安全等级！(1~%d)</translation>
    </message>
    <message id="IDS_112">
        <source>Please input a security level again!(1~%d)</source>
        <translation>请重新输入安全等级！(1~%d)</translation>
    </message>
    <message id="IDS_113">
        <source>Input your finger</source>
        <translation>请按手指</translation>
    </message>
    <message id="IDS_114">
        <source>Please select template data file!</source>
        <translation>请选择模板数据文件！</translation>
    </message>
    <message id="IDS_115">
        <source>Invalid Value. &#xa;Please input TimeOut(0-60)!</source>
        <translation>数值无效。&#xa;请输入超时时间(0-60)！</translation>
    </message>
    <message id="IDS_116">
        <source>Invalid Device ID. &#xa;Please input device ID(1-254)!</source>
        <translation>设备 ID 无效。&#xa;请输入设备 ID(1-254)！</translation>
    </message>
    <message id="IDS_119">
        <source>Please input 1 or 0 </source>
        <translation>请输入 1 或 0 </translation>
    </message>
    <message id="IDS_121">
        <source>Fail in communicating with the device !</source>
        <translation>与设备通信失败！</translation>
    </message>
    <message id="IDS_122">
        <source>Template No :</source>
        <translation>模板编号 :</translation>
    </message>
    <message id="IDS_123">
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message id="IDS_124">
        <source>Template File Save Path :</source>
        <translation>模板文件保存路径 :</translation>
    </message>
    <message id="IDS_125">
        <source>Open...</source>
        <translation>打开...</translation>
    </message>
    <message id="IDS_126">
        <source>Template File Path :</source>
        <translation>模板文件路径 :</translation>
    </message>
    <message id="IDS_127">
        <source>Security Level :</source>
        <translation>安全等级 :</translation>
    </message>
    <message id="IDS_128">
        <source>Time Out :</source>
        <translation>超时时间 :</translation>
    </message>
    <message id="IDS_129">
        <source>Device ID :</source>
        <translation>设备 ID :</translation>
    </message>
    <message id="IDS_131">
        <source>BaudRate :</source>
        <translation>波特率 :</translation>
    </message>
    <message id="IDS_133">
        <source>On/Off[1/0]: </source>
        <translation>开/关[1/0]: </translation>
    </message>
    <message id="IDS_134">
        <source>Operation Mode :</source>
        <translation>工作模式 :</translation>
    </message>
    <message id="IDS_135">
        <source>Please select the template file! </source>
        <translation>请选择模板文件！ </translation>
    </message>
    <message id="IDS_136">
        <source>Fail to open the template file !</source>
        <translation>打开模板文件失败！</translation>
    </message>
    <message id="IDS_138">
        <source>Please select the second template file ! </source>
        <translation>请选择第二个模板文件！ </translation>
    </message>
    <message id="IDS_139">
        <source>Result : Success&#xd;&#xa;Template No : %d</source>
        <translation>结果 : 成功&#xd;&#xa;模板编号 : %d</translation>
    </message>
    <message id="IDS_140">
        <source>Result : Fail&#xd;&#xa;</source>
        <translation>结果 : 失败&#xd;&#xa;</translation>
    </message>
    <message id="IDS_141">
        <source>Result : Receive Image Success</source>
        <translation>结果 : 图像接收成功</translation>
    </message>
    <message id="IDS_142">
        <source>Bitmap File(*.bmp)|*.bmp|</source>
        <translation>位图文件(*.bmp)|*.bmp|</translation>
    </message>
    <message id="IDS_143">
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
    <message id="IDS_145">
        <source>Result : Success&#xd;&#xa;Empty ID : %d</source>
        <translation>结果 : 成功&#xd;&#xa;空闲编号 : %d</translation>
    </message>
    <message id="IDS_146">
        <source>Result : Success&#xd;&#xa;Enroll Count : %d</source>
        <translation>结果 : 成功&#xd;&#xa;已注册数量 : %d</translation>
    </message>
    <message id="IDS_147">
        <source>Release your finger</source>
        <translation>请移开手指</translation>
    </message>
    <message id="IDS_148">
        <source>Two More</source>
        <translation>还需按两次</translation>
    </message>
    <message id="IDS_149">
        <source>One More</source>
        <translation>还需按一次</translation>
    </message>
    <message id="IDS_150">
        <source>&#xd;&#xa;Again... !</source>
        <translation>&#xd;&#xa;请再按一次... !</translation>
    </message>
    <message id="IDS_151">
        <source>Result : Success&#xd;&#xa;Cleared Template Count : %d</source>
        <translation>结果 : 成功&#xd;&#xa;已清除模板数量 : %d</translation>
    </message>
    <message id="IDS_152">
        <source>Result : Success&#xd;&#xa;Status : Not Empty</source>
        <translation>结果 : 成功&#xd;&#xa;状态 : 已占用</translation>
    </message>
    <message id="IDS_153">
        <source>Result : Success&#xd;&#xa;Status : Empty</source>
        <translation>结果 : 成功&#xd;&#xa;状态 : 空</translation>
    </message>
    <message id="IDS_154">
        <source>Result : Success&#xd;&#xa;Broken Template Count : %d&#xd;&#xa;First Broken Template ID : %d</source>
        <translation>结果 : 成功&#xd;&#xa;损坏模板数量 : %d&#xd;&#xa;第一个损坏模板编号 : %d</translation>
    </message>
    <message id="IDS_155">
        <source>Result : Success&#xd;&#xa;Security Level : %d</source>
        <translation>结果 : 成功&#xd;&#xa;安全等级 : %d</translation>
    </message>
    <message id="IDS_156">
        <source>Result : Success&#xd;&#xa;Finger Time Out: %d s</source>
        <translation>结果 : 成功&#xd;&#xa;手指超时: %d 秒</translation>
    </message>
    <message id="IDS_157">
        <source>Result : Success.&#xa;Device ID : %d</source>
        <translation>结果 : 成功。&#xa;设备 ID : %d</translation>
    </message>
    <message id="IDS_158">
        <source>Result : Success.</source>
        <translation>结果 : 成功。</translation>
    </message>
    <message id="IDS_159">
        <source>Result : Success&#xd;&#xa;Firmware Version: %d.%d</source>
        <translation>结果 : 成功&#xd;&#xa;固件版本: %d.%d</translation>
    </message>
    <message id="IDS_160">
        <source>Finger Detected.</source>
        <translation>检测到手指。</translation>
    </message>
    <message id="IDS_161">
        <source>Finger not Detected.</source>
        <translation>未检测到手指。</translation>
    </message>
    <message id="IDS_163">
        <source>Result : FP Cancel Success.</source>
        <translation>结果 : 指纹操作已成功取消。</translation>
    </message>
    <message id="IDS_164">
        <source>Result : Success&#xd;&#xa;Invalid Baud Rate Value</source>
        <translation>结果 : 成功&#xd;&#xa;波特率数值无效</translation>
    </message>
    <message id="IDS_165">
        <source>Result : Success&#xd;&#xa;BaudRate: %d&#xd;&#xa;You need to restart unit before the new setting will take effect.</source>
        <translation>结果 : 成功&#xd;&#xa;波特率: %d&#xd;&#xa;需要重新启动模块，新设置才会生效。</translation>
    </message>
    <message id="IDS_166">
        <source>Result : Success&#xd;&#xa;Duplication Check : ON</source>
        <translation>结果 : 成功&#xd;&#xa;重复检查 : 开</translation>
    </message>
    <message id="IDS_167">
        <source>Result : Success&#xd;&#xa;Duplication Check : OFF</source>
        <translation>结果 : 成功&#xd;&#xa;重复检查 : 关</translation>
    </message>
    <message id="IDS_168">
        <source>Result : Verify OK</source>
        <translation>结果 : 验证通过</translation>
    </message>
    <message id="IDS_169">
        <source>Result : Download Success&#xd;&#xa;Input your finger</source>
        <translation>结果 : 下载成功&#xd;&#xa;请按手指</translation>
    </message>
    <message id="IDS_170">
        <source>Result : Identify OK.</source>
        <translation>结果 : 识别成功。</translation>
    </message>
    <message id="IDS_171">
        <source>Result : Success&#xd;&#xa;Invalid Operation Mode</source>
        <translation>结果 : 成功&#xd;&#xa;工作模式无效</translation>
    </message>
    <message id="IDS_172">
        <source>Result : Success&#xd;&#xa;AccessReader Mode.</source>
        <translation>结果 : 成功&#xd;&#xa;门禁读头模式。</translation>
    </message>
    <message id="IDS_173">
        <source>Result : Success&#xd;&#xa;Command Mode.</source>
        <translation>结果 : 成功&#xd;&#xa;命令模式。</translation>
    </message>
    <message id="IDS_176">
        <source>Fail to receive response! &#xa; Please check the connection to target.</source>
        <translation>接收响应失败！&#xa; 请检查与目标设备的连接。</translation>
    </message>
    <message id="IDS_177">
        <source>Fail to create thread!</source>
        <translation>创建线程失败！</translation>
    </message>
    <message id="IDS_178">
        <source>Uploading image...</source>
        <translation>正在上传图像...</translation>
    </message>
    <message id="IDS_179">
        <source>Please Run First Command &apos;Enroll And Store To RAM&apos; .</source>
        <translation>请先执行命令“注册并存入 RAM”。</translation>
    </message>
    <message id="IDS_180">
        <source>Invalid Operation Mode !</source>
        <translation>工作模式无效！</translation>
    </message>
    <message id="IDS_181">
        <source>SLED Off</source>
        <translation>关闭 LED</translation>
    </message>
    <message id="IDS_182">
        <source>SLED On</source>
        <translation>打开 LED</translation>
    </message>
    <message id="IDS_183">
        <source>Fail in sending a command packet !</source>
        <translation>发送命令包失败！</translation>
    </message>
    <message id="IDS_184">
        <source>Communication Error</source>
        <translation>通信错误</translation>
    </message>
    <message id="IDS_185">
        <source>Please check connection with the device !</source>
        <translation>请检查与设备的连接！</translation>
    </message>
    <message id="IDS_186">
        <source>Tarnwick </source>
        <translation>Tarnwick </translation>
    </message>
    <message id="IDS_187">
        <source>Communication   Information</source>
        <translation>通信信息</translation>
    </message>
    <message id="IDS_188">
        <source>Com Port :</source>
        <translation>串口 :</translation>
    </message>
    <message id="IDS_189">
        <source>Baud Rate :</source>
        <translation>波特率 :</translation>
    </message>
    <message id="IDS_190">
        <source>Security Level :</source>
        <translation>安全等级 :</translation>
    </message>
    <message id="IDS_191">
        <source>Finger Time Out :</source>
        <translation>手指超时 :</translation>
    </message>
    <message id="IDS_192">
        <source>Send  Command</source>
        <translation>发送命令</translation>
    </message>
    <message id="IDS_193">
        <source>Command :</source>
        <translation>命令 :</translation>
    </message>
    <message id="IDS_194">
        <source>DAT :</source>
        <translation>数据 :</translation>
    </message>
    <message id="IDS_196">
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message id="IDS_197">
        <source>LED ON</source>
        <translation>打开 LED</translation>
    </message>
    <message id="IDS_199">
        <source>FP CANCEL</source>
        <translation>取消指纹</translation>
    </message>
    <message id="IDS_200">
        <source>SEND</source>
        <translation>发送</translation>
    </message>
    <message id="IDS_201">
        <source>Received  Result</source>
        <translation>接收结果</translation>
    </message>
    <message id="IDS_202">
        <source>Command  Packet</source>
        <translation>命令包</translation>
    </message>
    <message id="IDS_203">
        <source>CMD :</source>
        <translation>命令 :</translation>
    </message>
    <message id="IDS_204">
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message id="IDS_205">
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message id="IDS_206">
        <source>CKS :</source>
        <translation>校验 :</translation>
    </message>
    <message id="IDS_207">
        <source>RET :</source>
        <translation>返回 :</translation>
    </message>
    <message id="IDS_208">
        <source>Response Packet</source>
        <translation>响应包</translation>
    </message>
    <message id="IDS_209">
        <source>RCM :</source>
        <translation>响应 :</translation>
    </message>
    <message id="IDS_210">
        <source>Verify</source>
        <translation>验证</translation>
    </message>
    <message id="IDS_211">
        <source>Identify</source>
        <translation>识别</translation>
    </message>
    <message id="IDS_212">
        <source>Identify Free</source>
        <translation>连续识别</translation>
    </message>
    <message id="IDS_213">
        <source>Enroll</source>
        <translation>注册</translation>
    </message>
    <message id="IDS_214">
        <source>Enroll One Time</source>
        <translation>单次注册</translation>
    </message>
    <message id="IDS_215">
        <source>Change Template</source>
        <translation>更改模板</translation>
    </message>
    <message id="IDS_216">
        <source>Clear Template</source>
        <translation>清除模板</translation>
    </message>
    <message id="IDS_217">
        <source>Clear All Template</source>
        <translation>清除全部模板</translation>
    </message>
    <message id="IDS_218">
        <source>Get Empty ID</source>
        <translation>获取空闲编号</translation>
    </message>
    <message id="IDS_219">
        <source>Get Enroll Count</source>
        <translation>获取注册数量</translation>
    </message>
    <message id="IDS_220">
        <source>Get Template Status</source>
        <translation>获取模板状态</translation>
    </message>
    <message id="IDS_221">
        <source>Get Broken Template</source>
        <translation>获取损坏模板</translation>
    </message>
    <message id="IDS_222">
        <source>Read Template</source>
        <translation>读取模板</translation>
    </message>
    <message id="IDS_223">
        <source>Write Template</source>
        <translation>写入模板</translation>
    </message>
    <message id="IDS_224">
        <source>Set Security Level</source>
        <translation>设置安全等级</translation>
    </message>
    <message id="IDS_225">
        <source>Get Security Level</source>
        <translation>获取安全等级</translation>
    </message>
    <message id="IDS_226">
        <source>Set Finger Time Out</source>
        <translation>设置手指超时</translation>
    </message>
    <message id="IDS_227">
        <source>Get Finger Time Out</source>
        <translation>获取手指超时</translation>
    </message>
    <message id="IDS_228">
        <source>Set Device ID</source>
        <translation>设置设备 ID</translation>
    </message>
    <message id="IDS_229">
        <source>Get Device ID</source>
        <translation>获取设备 ID</translation>
    </message>
    <message id="IDS_230">
        <source>Get F/W Version</source>
        <translation>获取固件版本</translation>
    </message>
    <message id="IDS_231">
        <source>Finger Detect</source>
        <translation>手指检测</translation>
    </message>
    <message id="IDS_233">
        <source>Set BaudRate</source>
        <translation>设置波特率</translation>
    </message>
    <message id="IDS_234">
        <source>Set Duplication Check</source>
        <translation>设置重复检查</translation>
    </message>
    <message id="IDS_235">
        <source>Get Duplication Check</source>
        <translation>获取重复检查</translation>
    </message>
    <message id="IDS_236">
        <source>Entering Standby Mode</source>
        <translation>进入待机模式</translation>
    </message>
    <message id="IDS_237">
        <source>Enroll And Store in RAM</source>
        <translation>注册并存入 RAM</translation>
    </message>
    <message id="IDS_238">
        <source>Get Enroll Data</source>
        <translation>获取注册数据</translation>
    </message>
    <message id="IDS_239">
        <source>Get Feature Data of Captured FP</source>
        <translation>获取所采集指纹的特征数据</translation>
    </message>
    <message id="IDS_240">
        <source>Verify Downloaded Feature with Captured FP</source>
        <translation>用所采集指纹验证下载的特征</translation>
    </message>
    <message id="IDS_241">
        <source>Identify Downloaded Feature with Captured FP</source>
        <translation>用所采集指纹识别下载的特征</translation>
    </message>
    <message id="IDS_242">
        <source>Get Device Name</source>
        <translation>获取设备名称</translation>
    </message>
    <message id="IDS_243">
        <source>Set Operation Mode</source>
        <translation>设置工作模式</translation>
    </message>
    <message id="IDS_244">
        <source>Get Operation Mode</source>
        <translation>获取工作模式</translation>
    </message>
    <message id="IDS_245">
        <source>Up Image</source>
        <translation>上传图像</translation>
    </message>
    <message id="IDS_251">
        <source>Verify NG</source>
        <translation>验证失败</translation>
    </message>
    <message id="IDS_252">
        <source>Identify NG</source>
        <translation>识别失败</translation>
    </message>
    <message id="IDS_253">
        <source>Empty Template no Exist</source>
        <translation>没有空闲模板</translation>
    </message>
    <message id="IDS_254">
        <source>Broken Template no Exist</source>
        <translation>没有损坏模板</translation>
    </message>
    <message id="IDS_255">
        <source>Template of this ID Already Exist</source>
        <translation>该编号的模板已存在</translation>
    </message>
    <message id="IDS_256">
        <source>This Template is Already Empty</source>
        <translation>该模板已经为空</translation>
    </message>
    <message id="IDS_257">
        <source>Invalid Template No</source>
        <translation>模板编号无效</translation>
    </message>
    <message id="IDS_258">
        <source>All Templates are Empty</source>
        <translation>所有模板均为空</translation>
    </message>
    <message id="IDS_259">
        <source>Invalid Template Data</source>
        <translation>模板数据无效</translation>
    </message>
    <message id="IDS_260">
        <source>Invalid Security Level</source>
        <translation>安全等级无效</translation>
    </message>
    <message id="IDS_261">
        <source>Duplicated ID : </source>
        <translation>重复编号 : </translation>
    </message>
    <message id="IDS_262">
        <source>Invalid Time Out Value</source>
        <translation>超时数值无效</translation>
    </message>
    <message id="IDS_263">
        <source>Bad Quality Image</source>
        <translation>图像质量差</translation>
    </message>
    <message id="IDS_264">
        <source>Small line Image</source>
        <translation>图像纹线过少</translation>
    </message>
    <message id="IDS_265">
        <source>Too fast swiping</source>
        <translation>滑动过快</translation>
    </message>
    <message id="IDS_266">
        <source>Time Out</source>
        <translation>超时</translation>
    </message>
    <message id="IDS_267">
        <source>Fail to Generalize</source>
        <translation>模板合成失败</translation>
    </message>
    <message id="IDS_268">
        <source>Device not authorized.</source>
        <translation>设备未授权。</translation>
    </message>
    <message id="IDS_269">
        <source>Device ID yet not set</source>
        <translation>尚未设置设备 ID</translation>
    </message>
    <message id="IDS_270">
        <source>Exception Error </source>
        <translation>异常错误 </translation>
    </message>
    <message id="IDS_271">
        <source>Memory Error </source>
        <translation>内存错误 </translation>
    </message>
    <message id="IDS_272">
        <source>Invalid Duplication Check Option</source>
        <translation>重复检查选项无效</translation>
    </message>
    <message id="IDS_273">
        <source>Invalid Parameter</source>
        <translation>参数无效</translation>
    </message>
    <message id="IDS_274">
        <source>No Release Finger Fail</source>
        <translation>手指未移开</translation>
    </message>
    <message id="IDS_275">
        <source>Internal Error.</source>
        <translation>内部错误。</translation>
    </message>
    <message id="IDS_276">
        <source>Cancelled.</source>
        <translation>已取消。</translation>
    </message>
    <message id="IDS_277">
        <source>Invalid Operation Mode</source>
        <translation>工作模式无效</translation>
    </message>
    <message id="IDS_278">
        <source>Password was not set.</source>
        <translation>尚未设置密码。</translation>
    </message>
    <message id="IDS_279">
        <source>Finger is not detected.</source>
        <translation>未检测到手指。</translation>
    </message>
    <message id="IDS_280">
        <source>Fail</source>
        <translation>失败</translation>
    </message>
    <message id="IDS_281">
        <source>Failed to get device name!</source>
        <translation>获取设备名称失败！</translation>
    </message>
    <message id="IDS_282">
        <source>Result : Success.&#xa;Device ID : %s</source>
        <translation>结果 : 成功。&#xa;设备名称 : %s</translation>
    </message>
    <message id="IDS_283">
        <source>Upload All Templates</source>
        <translation>上传全部模板</translation>
    </message>
    <message id="IDS_284">
        <source>Download All Templates</source>
        <translation>下载全部模板</translation>
    </message>
    <message id="IDS_285">
        <source>All existing templates will be cleared before the Downloading Operataion.</source>
        <translation>下载操作开始前，将清除所有现有模板。</translation>
    </message>
    <message id="IDS_286">
        <source>Operations Completed!</source>
        <translation>操作完成！</translation>
    </message>
    <message id="IDS_287">
        <source>Unsupported Command!</source>
        <translation>不支持的命令！</translation>
    </message>
    <message id="IDS_901">
        <source>Simulated module</source>
        <translation>模拟模块</translation>
    </message>
    <message id="IDS_902">
        <source>You are not allowed to use this port. Add your user to the group &quot;%s&quot; (for example: sudo usermod -aG %s $USER), then log in again.</source>
        <translation>您没有使用此端口的权限。请把您的用户加入用户组“%s”（例如：sudo usermod -aG %s $USER），然后重新登录。</translation>
    </message>
    <message id="IDS_903">
        <source>Invalid Parameter&#xd;&#xa;Template size %d bytes: too large to send to this device.</source>
        <translation>无效参数&#xd;&#xa;模板大小 %d 字节：太大，无法发送到此设备。</translation>
    </message>
    <message id="IDS_904">
        <source>The template file is too long (%d bytes; at most %d).</source>
        <translation>模板文件太长（%d 字节；最多 %d）。</translation>
    </message>
    <message id="IDS_905">
        <source>The template file is empty.</source>
        <translation>模板文件为空。</translation>
    </message>
    <message id="IDS_906">
        <source>The template file is too short (%d bytes; at least %d).</source>
        <translation>模板文件太短（%d 字节；至少 %d）。</translation>
    </message>
    <message id="IDS_907">
        <source>Fail to save image file</source>
        <translation>保存图像文件失败</translation>
    </message>
    <message id="IDS_908">
        <source>&#xd;&#xa;Templates not saved : </source>
        <translation>&#xd;&#xa;未保存的模板 : </translation>
    </message>
    <message id="IDS_909">
        <source>&#xd;&#xa;Templates not written : </source>
        <translation>&#xd;&#xa;未写入的模板 : </translation>
    </message>
    <message id="IDS_910">
        <source>Fail in sending a command packet !</source>
        <translation>发送命令包失败！</translation>
    </message>
    <message id="IDS_950">
        <source>Cannot create the lock file %s that keeps this program to one running copy: %s</source>
        <translation>无法创建确保本程序只运行一个副本的锁文件 %s：%s</translation>
    </message>
    <message id="IDS_951">
        <source>its folder belongs to another user</source>
        <translation>其所在文件夹属于其他用户</translation>
    </message>
    <message id="IDS_952">
        <source>other users can write in its folder</source>
        <translation>其他用户可以写入其所在文件夹</translation>
    </message>
    <message id="IDS_960">
        <source>No serial adapter was found. Name the port with --port NAME (or a device path), or use the simulated module with --sim.</source>
        <translation>未找到串口适配器。请用 --port 名称（或设备路径）指定端口，或用 --sim 使用模拟模块。</translation>
    </message>
    <message id="IDS_961">
        <source>Device name %s, model %s, F/W version %d.%d, device ID %d, security level %d, finger time-out %d s, duplication check %s, enrolled templates %d</source>
        <translation>设备名称 %s，型号 %s，固件版本 %d.%d，设备 ID %d，安全等级 %d，手指超时 %d 秒，重复检查 %s，已登记模板 %d</translation>
    </message>
    <message id="IDS_962">
        <source>on</source>
        <translation>开</translation>
    </message>
    <message id="IDS_963">
        <source>off</source>
        <translation>关</translation>
    </message>
    <message id="IDS_964">
        <source>%d templates saved in %s</source>
        <translation>%d 个模板已保存到 %s</translation>
    </message>
    <message id="IDS_965">
        <source>Template %d not saved: %s</source>
        <translation>模板 %d 未保存：%s</translation>
    </message>
    <message id="IDS_966">
        <source>%d templates written from %s</source>
        <translation>%d 个模板已写入，来自 %s</translation>
    </message>
    <message id="IDS_967">
        <source>Template %d not written: %s</source>
        <translation>模板 %d 未写入：%s</translation>
    </message>
    <message id="IDS_968">
        <source>Template %d read back differs from %s</source>
        <translation>模板 %d 读回的内容与 %s 不同</translation>
    </message>
    <message id="IDS_969">
        <source>Template %d cannot be read back: %s</source>
        <translation>模板 %d 无法读回：%s</translation>
    </message>
    <message id="IDS_970">
        <source>%d templates read back, equal to their files</source>
        <translation>%d 个模板已读回，与其文件一致</translation>
    </message>
    <message id="IDS_971">
        <source>The manifest %s cannot be used: %s. Nothing was cleared.</source>
        <translation>清单 %s 无法使用：%s。未清除任何内容。</translation>
    </message>
    <message id="IDS_972">
        <source>The file %s does not match the manifest: %s. Nothing was cleared.</source>
        <translation>文件 %s 与清单不符：%s。未清除任何内容。</translation>
    </message>
    <message id="IDS_973">
        <source>it is missing</source>
        <translation>文件缺失</translation>
    </message>
    <message id="IDS_974">
        <source>the manifest does not list it</source>
        <translation>清单中没有此文件</translation>
    </message>
    <message id="IDS_975">
        <source>%llu bytes, the manifest says %llu</source>
        <translation>%llu 字节，清单记录为 %llu</translation>
    </message>
    <message id="IDS_976">
        <source>its SHA-256 differs</source>
        <translation>SHA-256 不同</translation>
    </message>
    <message id="IDS_977">
        <source>The backup holds templates of %d bytes; this module takes templates of %d bytes (--force writes them anyway). Nothing was cleared.</source>
        <translation>备份中的模板为 %d 字节；本模块的模板为 %d 字节（--force 仍然写入）。未清除任何内容。</translation>
    </message>
    <message id="IDS_978">
        <source>The template file %s is %d bytes long; a template of this module is %d bytes (--force writes it anyway). Nothing was cleared.</source>
        <translation>模板文件 %s 长 %d 字节；本模块的模板为 %d 字节（--force 仍然写入）。未清除任何内容。</translation>
    </message>
    <message id="IDS_979">
        <source>%s holds no template file (NNNN.fpt). Nothing was cleared.</source>
        <translation>%s 中没有模板文件（NNNN.fpt）。未清除任何内容。</translation>
    </message>
    <message id="IDS_980">
        <source>%s already holds a backup (template files or manifest.json). Choose an empty folder.</source>
        <translation>%s 中已有备份（模板文件或 manifest.json）。请选择一个空文件夹。</translation>
    </message>
    <message id="IDS_981">
        <source>Cannot create the folder %s: %s</source>
        <translation>无法创建文件夹 %s：%s</translation>
    </message>
    <message id="IDS_982">
        <source>Cannot write %s: %s</source>
        <translation>无法写入 %s：%s</translation>
    </message>
    <message id="IDS_983">
        <source>Cannot open the log file %s: %s</source>
        <translation>无法打开日志文件 %s：%s</translation>
    </message>
    <message id="IDS_984">
        <source>The template size %d bytes differs from the source's %d bytes. Nothing was written.</source>
        <translation>模板大小 %d 字节与源模块的 %d 字节不同。未写入任何内容。</translation>
    </message>
    <message id="IDS_985">
        <source>%d templates copied from %s</source>
        <translation>%d 个模板已复制，来自 %s</translation>
    </message>
    <message id="IDS_986">
        <source>Image %d x %d saved in %s</source>
        <translation>图像 %d x %d 已保存到 %s</translation>
    </message>
    <message id="IDS_987">
        <source>The image file must end in .png or .bmp: %s</source>
        <translation>图像文件名必须以 .png 或 .bmp 结尾：%s</translation>
    </message>
    <message id="IDS_988">
        <source>Unknown command %s. kelvane-cli send --list shows the commands.</source>
        <translation>未知命令 %s。kelvane-cli send --list 列出所有命令。</translation>
    </message>
    <message id="IDS_989">
        <source>%s takes no value.</source>
        <translation>%s 不带参数。</translation>
    </message>
    <message id="IDS_990">
        <source>%s needs %s.</source>
        <translation>%s 需要 %s。</translation>
    </message>
    <message id="IDS_991">
        <source>%s moves files or images: use kelvane-cli %s.</source>
        <translation>%s 传输文件或图像：请使用 kelvane-cli %s。</translation>
    </message>
    <message id="IDS_992">
        <source>Invalid baud rate %s. Please choose 9600, 19200, 38400, 57600, 115200, 230400 or 460800.</source>
        <translation>无效的波特率 %s。请选择 9600、19200、38400、57600、115200、230400 或 460800。</translation>
    </message>
    <message id="IDS_993">
        <source>%s works on one port; %d were given.</source>
        <translation>%s 只能用于一个端口；给出了 %d 个。</translation>
    </message>
    <message id="IDS_994">
        <source>copy takes its ports from --from and --to only.</source>
        <translation>copy 只从 --from 和 --to 获取端口。</translation>
    </message>
    <message id="IDS_995">
        <source>%s is named twice: as the source and as a target, or as two targets.</source>
        <translation>%s 被指定了两次：既作为源又作为目标，或作为两个目标。</translation>
    </message>
    <message id="IDS_996">
        <source>%d state files for %d simulated modules: give at most one per simulated module.</source>
        <translation>%d 个状态文件对应 %d 个模拟模块：每个模拟模块最多一个。</translation>
    </message>
    <message id="IDS_997">
        <source>Cannot start the simulated module: %s</source>
        <translation>无法启动模拟模块：%s</translation>
    </message>
    <message id="IDS_998">
        <source>Interrupted.</source>
        <translation>已中断。</translation>
    </message>
    <message id="IDS_999">
        <source>%s left</source>
        <translation>剩余 %s</translation>
    </message>
    <message id="IDS_920">
        <source>The template file %s cannot be read (%s). Nothing was cleared.</source>
        <translation>无法读取模板文件 %s（%s）。未清除任何模板。</translation>
    </message>
    <message id="IDS_921">
        <source>The template file %s is %d bytes long; a template of this device takes at least %d and at most %d bytes. Nothing was cleared.</source>
        <translation>模板文件 %s 长 %d 字节；此设备的模板至少 %d 字节，最多 %d 字节。未清除任何模板。</translation>
    </message>
    <message id="IDS_922">
        <source>The folder %s cannot be read (%s). Nothing was cleared.</source>
        <translation>无法读取文件夹 %s（%s）。未清除任何模板。</translation>
    </message>
    <message id="IDS_923">
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message id="IDS_924">
        <source>Upload All Templates stopped at template %d: no valid answer from the module.</source>
        <translation>上传全部模板在模板 %d 处停止：模块没有有效的应答。</translation>
    </message>
    <message id="IDS_925">
        <source>&#xd;&#xa;Templates saved : </source>
        <translation>&#xd;&#xa;已保存的模板 : </translation>
    </message>
    <message id="IDS_926">
        <source>&#xd;&#xa;No template was saved.</source>
        <translation>&#xd;&#xa;没有保存任何模板。</translation>
    </message>
    <message id="IDS_1000">
        <source>The module does not answer at the chosen baud rate. It may have been set to another rate.&#xa;Try the other baud rates?</source>
        <translation>模块在所选的波特率下没有应答，可能已被设置为其他波特率。&#xa;要尝试其他波特率吗？</translation>
    </message>
    <message id="IDS_1001">
        <source>Trying %d baud ...</source>
        <translation>正在尝试 %d 波特率 ...</translation>
    </message>
    <message id="IDS_1002">
        <source>The module did not answer at any baud rate. Check its power, its cable and the port.</source>
        <translation>模块在所有波特率下都没有应答。请检查模块的电源、连接线和端口。</translation>
    </message>
    <message id="IDS_1010">
        <source>PNG Image(*.png)|*.png|</source>
        <translation>PNG 图像(*.png)|*.png|</translation>
    </message>
    <message id="IDS_1011">
        <source>Fit</source>
        <translation>适应窗口</translation>
    </message>
    <message id="IDS_1012">
        <source>1:1</source>
        <translation>1:1 原始大小</translation>
    </message>
    <message id="IDS_1013">
        <source>2:1</source>
        <translation>2:1 放大两倍</translation>
    </message>
    <message id="IDS_1014">
        <source>Zoom: Ctrl+0 fit, Ctrl+1 1:1, Ctrl+2 2:1</source>
        <translation>缩放：Ctrl+0 适应窗口，Ctrl+1 原始大小，Ctrl+2 放大两倍</translation>
    </message>
    <message id="IDS_1110">
        <source>host &gt; module</source>
        <translation>主机 &gt; 模块</translation>
    </message>
    <message id="IDS_1111">
        <source>module &gt; host</source>
        <translation>模块 &gt; 主机</translation>
    </message>
    <message id="IDS_1112">
        <source>Packet Log</source>
        <translation>数据包日志</translation>
    </message>
    <message id="IDS_1113">
        <source>Save Log...</source>
        <translation>保存日志...</translation>
    </message>
    <message id="IDS_1114">
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message id="IDS_1115">
        <source>Log...</source>
        <translation>日志...</translation>
    </message>
    <message id="IDS_1116">
        <source>Log File(*.log)|*.log|Text File(*.txt)|*.txt|</source>
        <translation>日志文件(*.log)|*.log|文本文件(*.txt)|*.txt|</translation>
    </message>
    <message id="IDS_1117">
        <source>Packet log (Ctrl+L)</source>
        <translation>数据包日志 (Ctrl+L)</translation>
    </message>
    <message id="IDS_1120">
        <source>%d of %d templates   %s/s   %s left</source>
        <translation>模板 %d / %d   %s/秒   剩余 %s</translation>
    </message>
    <message id="IDS_1121">
        <source>%d of %d packets   %s/s   %s left</source>
        <translation>数据包 %d / %d   %s/秒   剩余 %s</translation>
    </message>
    <message id="IDS_1122">
        <source>&#xd;&#xa;Stopped by FP CANCEL after %d of %d templates.</source>
        <translation>&#xd;&#xa;已按 FP CANCEL 停止：完成 %d / %d 个模板。</translation>
    </message>
    <message id="IDS_1123">
        <source>&#xd;&#xa;Templates written : </source>
        <translation>&#xd;&#xa;已写入的模板 : </translation>
    </message>
    <message id="IDS_1200">
        <source>Backup incomplete: %d of %d templates read; %s was not written (%s)</source>
        <translation>备份不完整：已读取 %d / %d 个模板；未写入 %s（%s）</translation>
    </message>
    <message id="IDS_1201">
        <source>Backup incomplete: the module's templates could not be counted; %s was not written (%s)</source>
        <translation>备份不完整：无法获取模块的模板数量；未写入 %s（%s）</translation>
    </message>
    <message id="IDS_1202">
        <source>Restore stopped after %d of %d templates (slots %s written): %s The module's other templates are untouched; run the same restore again to finish.</source>
        <translation>恢复在 %d / %d 个模板后停止（已写入编号 %s）：%s 模块的其他模板未被改动；再次运行相同的恢复即可完成。</translation>
    </message>
    <message id="IDS_1203">
        <source>Restore stopped before the first template was written: %s The module's templates are untouched; run the same restore again to finish.</source>
        <translation>恢复在写入第一个模板之前停止：%s 模块的模板未被改动；再次运行相同的恢复即可完成。</translation>
    </message>
    <message id="IDS_1204">
        <source>The template file %s is not a template number of this module (1-%d). Nothing was written.</source>
        <translation>模板文件 %s 不是本模块的模板编号（1-%d）。未写入任何内容。</translation>
    </message>
    <message id="IDS_1205">
        <source>%s has no manifest.json, so it is not known to be a whole backup. Nothing was written; --force restores it as it is.</source>
        <translation>%s 没有 manifest.json，无法确认它是完整的备份。未写入任何内容；使用 --force 可按原样恢复。</translation>
    </message>
    <message id="IDS_1206">
        <source>%s holds an incomplete backup: its manifest says templates were left out. Nothing was written; --force restores it as it is.</source>
        <translation>%s 中的备份不完整：其清单表明有模板未保存。未写入任何内容；使用 --force 可按原样恢复。</translation>
    </message>
    <message id="IDS_1207">
        <source>%d templates the backup does not hold were removed (slots %s)</source>
        <translation>已删除 %d 个备份中没有的模板（编号 %s）</translation>
    </message>
    <message id="IDS_1208">
        <source>The module's other templates were kept, as not every template was written and read back equal.</source>
        <translation>由于并非所有模板都已写入并回读一致，模块的其他模板已保留。</translation>
    </message>
    <message id="IDS_1209">
        <source>%s: the module holds %d templates; they are replaced by the %d templates of the backup. Go on?</source>
        <translation>%s：模块中有 %d 个模板；它们将被备份中的 %d 个模板替换。是否继续？</translation>
    </message>
    <message id="IDS_1210">
        <source>not copied: the source %s failed: %s</source>
        <translation>未复制：源 %s 失败：%s</translation>
    </message>
    <message id="IDS_1211">
        <source>not tried</source>
        <translation>未尝试</translation>
    </message>
    <message id="IDS_1212">
        <source>The source holds template %d; this module's last template number is %d. Nothing was written.</source>
        <translation>源中有模板 %d；本模块最大的模板编号为 %d。未写入任何内容。</translation>
    </message>
    <message id="IDS_1250">
        <source>Cannot write the packet log %s: %s; the run goes on without it.</source>
        <translation>无法写入数据包日志 %s：%s；运行在没有日志的情况下继续。</translation>
    </message>
    <message id="IDS_1251">
        <source>Cannot write the standard output: %s; the run stops.</source>
        <translation>无法写入标准输出：%s；运行停止。</translation>
    </message>
    <message id="IDS_1252">
        <source>Cannot use the state file %s: %s</source>
        <translation>无法使用状态文件 %s：%s</translation>
    </message>
    <message id="IDS_1253">
        <source>The template file is %d bytes long; this module takes %d bytes.</source>
        <translation>模板文件长 %d 字节；本模块需要 %d 字节。</translation>
    </message>
    <message id="IDS_1254">
        <source>%s Standard input is not a terminal to answer on: use --yes to go ahead without asking.</source>
        <translation>%s 标准输入不是终端，无法回答：使用 --yes 可不经询问直接进行。</translation>
    </message>
    <message id="IDS_1255">
        <source>Not confirmed: nothing was changed.</source>
        <translation>未确认：未做任何更改。</translation>
    </message>
    <message id="IDS_1256">
        <source>The module holds %d templates. Clear them all?</source>
        <translation>模块中有 %d 个模板。全部清除吗？</translation>
    </message>
    <message id="IDS_1257">
        <source>%s is not a number (decimal, or hexadecimal after 0x).</source>
        <translation>%s 不是数字（十进制，或以 0x 开头的十六进制）。</translation>
    </message>
    <message id="IDS_1258">
        <source>The port %s is named twice (first as %s).</source>
        <translation>端口 %s 被指定了两次（第一次为 %s）。</translation>
    </message>
    <message id="IDS_1400">
        <source>Device name %s, model %s, security level %d, finger time-out %d s</source>
        <translation>设备名称 %s，型号 %s，安全等级 %d，手指超时 %d 秒</translation>
    </message>
    <message id="IDS_1401">
        <source>F/W version %d.%d</source>
        <translation>固件版本 %d.%d</translation>
    </message>
    <message id="IDS_1402">
        <source>device ID %d</source>
        <translation>设备 ID %d</translation>
    </message>
    <message id="IDS_1403">
        <source>duplication check %s</source>
        <translation>重复检查 %s</translation>
    </message>
    <message id="IDS_1404">
        <source>enrolled templates %d</source>
        <translation>已登记模板 %d</translation>
    </message>
    <message id="IDS_1405">
        <source>%s: not supported by this module</source>
        <translation>%s：此模块不支持</translation>
    </message>
    <message id="IDS_1406">
        <source>, </source>
        <translation>，</translation>
    </message>
    <message id="IDS_1407">
        <source>slot %s is out of range 1-%d</source>
        <translation>模板号 %s 超出范围 1-%d</translation>
    </message>
    <message id="IDS_1408">
        <source>security level %s is out of range 1-5</source>
        <translation>安全等级 %s 超出范围 1-5</translation>
    </message>
    <message id="IDS_1409">
        <source>finger time-out %s is out of range 0-60 (seconds)</source>
        <translation>手指超时 %s 超出范围 0-60（秒）</translation>
    </message>
    <message id="IDS_1410">
        <source>device ID %s is out of range 1-254</source>
        <translation>设备 ID %s 超出范围 1-254</translation>
    </message>
    <message id="IDS_1411">
        <source>duplication check %s: use 1 (on) or 0 (off)</source>
        <translation>重复检查 %s：请用 1（开）或 0（关）</translation>
    </message>
    <message id="IDS_1412">
        <source>operation mode %s: use 1 (access reader) or 2 (command)</source>
        <translation>工作模式 %s：请用 1（门禁读卡器）或 2（命令）</translation>
    </message>
    <message id="IDS_1413">
        <source>%s (no answer at %d baud: the module may be set to another rate; try --baud auto)</source>
        <translation>%s（%d 波特下无应答：模块可能设为其他波特率；请试 --baud auto）</translation>
    </message>
    <message id="IDS_1414">
        <source>%s: the module answers at %d baud</source>
        <translation>%s：模块在 %d 波特下应答</translation>
    </message>
    <message id="IDS_1415">
        <source>reading</source>
        <translation>读取</translation>
    </message>
    <message id="IDS_1416">
        <source>writing</source>
        <translation>写入</translation>
    </message>
    <message id="IDS_1417">
        <source>verifying</source>
        <translation>校验</translation>
    </message>
    <message id="IDS_1300">
        <source>The template file %s is not a template number of this module (1~%d). Nothing was cleared.</source>
        <translation>模板文件 %s 不是此模块的模板编号（1~%d）。未清除任何模板。</translation>
    </message>
    <message id="IDS_1301">
        <source>A transfer is running. Stop it and close?</source>
        <translation>传输正在进行。要停止传输并关闭吗？</translation>
    </message>
    <message id="IDS_1302">
        <source>Download All Templates stopped at template %d: no valid answer from the module.</source>
        <translation>下载全部模板在模板 %d 处停止：模块没有有效的应答。</translation>
    </message>
    <message id="IDS_1303">
        <source>&#xd;&#xa;No template was written.</source>
        <translation>&#xd;&#xa;没有写入任何模板。</translation>
    </message>
    <message id="IDS_1213">
        <source>&#xd;&#xa;manifest.json could not be written (%s): the folder is not marked as a whole backup.</source>
        <translation>&#xd;&#xa;无法写入 manifest.json（%s）：该文件夹未被标记为完整的备份。</translation>
    </message>
    <message id="IDS_1500">
        <source>left thumb</source>
        <translation>左手拇指</translation>
    </message>
    <message id="IDS_1501">
        <source>left index</source>
        <translation>左手食指</translation>
    </message>
    <message id="IDS_1502">
        <source>left middle</source>
        <translation>左手中指</translation>
    </message>
    <message id="IDS_1503">
        <source>left ring</source>
        <translation>左手无名指</translation>
    </message>
    <message id="IDS_1504">
        <source>left little</source>
        <translation>左手小指</translation>
    </message>
    <message id="IDS_1505">
        <source>right thumb</source>
        <translation>右手拇指</translation>
    </message>
    <message id="IDS_1506">
        <source>right index</source>
        <translation>右手食指</translation>
    </message>
    <message id="IDS_1507">
        <source>right middle</source>
        <translation>右手中指</translation>
    </message>
    <message id="IDS_1508">
        <source>right ring</source>
        <translation>右手无名指</translation>
    </message>
    <message id="IDS_1509">
        <source>right little</source>
        <translation>右手小指</translation>
    </message>
    <message id="IDS_1510">
        <source>%s, line %d: %s</source>
        <translation>%s，第 %d 行：%s</translation>
    </message>
    <message id="IDS_1511">
        <source>a control byte (%s); names and fingers hold none</source>
        <translation>控制字节（%s）；姓名和手指中不能含有控制字节</translation>
    </message>
    <message id="IDS_1512">
        <source>a byte that is no UTF-8 text</source>
        <translation>不是 UTF-8 文本的字节</translation>
    </message>
    <message id="IDS_1513">
        <source>a quoted field that does not end on its line, or text after its closing quote</source>
        <translation>带引号的字段没有在本行结束，或在结束引号之后还有文本</translation>
    </message>
    <message id="IDS_1514">
        <source>%s fields, where a row is slot,name,finger</source>
        <translation>%s 个字段，而一行应为 slot,name,finger</translation>
    </message>
    <message id="IDS_1515">
        <source>'%s' is no slot (a number 1-65535)</source>
        <translation>“%s”不是槽位（1-65535 的数字）</translation>
    </message>
    <message id="IDS_1516">
        <source>the name is empty</source>
        <translation>姓名为空</translation>
    </message>
    <message id="IDS_1517">
        <source>'%s' is no finger; the fingers are left-thumb, left-index, left-middle, left-ring, left-little, right-thumb, right-index, right-middle, right-ring and right-little</source>
        <translation>“%s”不是手指；手指为 left-thumb、left-index、left-middle、left-ring、left-little、right-thumb、right-index、right-middle、right-ring 和 right-little</translation>
    </message>
    <message id="IDS_1518">
        <source>slot %s is named already on line %d</source>
        <translation>槽位 %s 已在第 %d 行中指定</translation>
    </message>
    <message id="IDS_1519">
        <source>%s's %s is named already on line %d</source>
        <translation>%s 的%s已在第 %d 行中指定</translation>
    </message>
    <message id="IDS_1520">
        <source>The names file %s cannot be read: %s</source>
        <translation>无法读取姓名文件 %s：%s</translation>
    </message>
    <message id="IDS_1521">
        <source>it is no regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message id="IDS_1522">
        <source>%llu bytes, more than a names file may hold (%llu)</source>
        <translation>%llu 字节，超过姓名文件的上限（%llu）</translation>
    </message>
    <message id="IDS_1523">
        <source>The names file %s holds no row: write one slot,name,finger row a line.</source>
        <translation>姓名文件 %s 中没有任何行：每行写一个 slot,name,finger。</translation>
    </message>
    <message id="IDS_1524">
        <source>%s says model %s, but its device name %s is a %s: the backup is not taken.</source>
        <translation>%s 中的型号为 %s，但其设备名称 %s 对应 %s：不接受该备份。</translation>
    </message>
    <message id="IDS_1525">
        <source>slot %d is not in the backup %s</source>
        <translation>槽位 %d 不在备份 %s 中</translation>
    </message>
    <message id="IDS_1526">
        <source>no person is named %s in the store (add them first: person add)</source>
        <translation>存储中没有名为 %s 的人员（请先用 person add 添加）</translation>
    </message>
    <message id="IDS_1527">
        <source>%s's %s is in the store already, in slot %d</source>
        <translation>%s 的%s已在存储中，位于槽位 %d</translation>
    </message>
    <message id="IDS_1528">
        <source>slot %d holds %s's %s in the store already</source>
        <translation>存储中槽位 %d 已保存 %s 的%s</translation>
    </message>
    <message id="IDS_1529">
        <source>the template read back has %d bytes where %d were expected of a %s</source>
        <translation>读回的模板为 %d 字节，而应为 %d 字节（%s 的模板）</translation>
    </message>
    <message id="IDS_1530">
        <source>No person is named %s in the store.</source>
        <translation>存储中没有名为 %s 的人员。</translation>
    </message>
    <message id="IDS_1531">
        <source>%s has no %s in the store.</source>
        <translation>存储中没有 %s 的%s。</translation>
    </message>
    <message id="IDS_1532">
        <source>%s has no finger in the store: enrol one first (enroll --person).</source>
        <translation>存储中没有 %s 的手指：请先登记一个（enroll --person）。</translation>
    </message>
    <message id="IDS_1533">
        <source>%s has several fingers in the store (%s): name one with --finger.</source>
        <translation>存储中有 %s 的多个手指（%s）：请用 --finger 指定一个。</translation>
    </message>
    <message id="IDS_1534">
        <source>%s's %s is a template of a %s (%d bytes); this module is a %s (%d bytes) and cannot take it.</source>
        <translation>%s 的%s是 %s 的模板（%d 字节）；此模块是 %s（%d 字节），不能接受它。</translation>
    </message>
    <message id="IDS_1535">
        <source>The store holds no finger to export.</source>
        <translation>存储中没有可导出的手指。</translation>
    </message>
    <message id="IDS_1536">
        <source>The store holds no finger of a %s; it holds fingers of %s.</source>
        <translation>存储中没有 %s 的手指；它保存的是 %s 的手指。</translation>
    </message>
    <message id="IDS_1537">
        <source>The store holds fingers of several models (%s): name one with --model.</source>
        <translation>存储中有多个型号的手指（%s）：请用 --model 指定一个。</translation>
    </message>
    <message id="IDS_1540">
        <source>Slot %d: %s (%s)</source>
        <translation>槽位 %d：%s（%s）</translation>
    </message>
    <message id="IDS_1541">
        <source>Slot %d: not in the store</source>
        <translation>槽位 %d：不在存储中</translation>
    </message>
    <message id="IDS_1542">
        <source>Slot %d: the store's finger there is of a %s, not of this %s</source>
        <translation>槽位 %d：存储中该槽位的手指属于 %s，而不是此 %s</translation>
    </message>
    <message id="IDS_1543">
        <source>%s takes SLOT or --person, not both.</source>
        <translation>%s 接受 SLOT 或 --person，不能同时给出。</translation>
    </message>
    <message id="IDS_1544">
        <source>--finger goes with --person.</source>
        <translation>--finger 需与 --person 一起使用。</translation>
    </message>
    <message id="IDS_1545">
        <source>%s --person needs --finger (right-index, left-thumb, ...).</source>
        <translation>%s --person 需要 --finger（right-index、left-thumb 等）。</translation>
    </message>
    <message id="IDS_1546">
        <source>%s's %s is in the store already, in slot %d.</source>
        <translation>%s 的%s已在存储中，位于槽位 %d。</translation>
    </message>
    <message id="IDS_1547">
        <source>%s's %s is enrolled in slot %d.</source>
        <translation>%s 的%s已登记到槽位 %d。</translation>
    </message>
    <message id="IDS_1548">
        <source>The module may still hold a template in slot %d that the store does not know: clear it with 'kelvane-cli -p %s clear %d'.</source>
        <translation>模块的槽位 %d 中可能仍有一个存储不知道的模板：请用“kelvane-cli -p %s clear %d”清除。</translation>
    </message>
    <message id="IDS_1549">
        <source>Slot %d stays reserved in the store: %s</source>
        <translation>槽位 %d 在存储中仍被保留：%s</translation>
    </message>
    <message id="IDS_1550">
        <source>The template enrolled in slot %d could not be read back (%s); nothing was stored.</source>
        <translation>无法读回登记到槽位 %d 的模板（%s）；未保存任何内容。</translation>
    </message>
    <message id="IDS_1551">
        <source>The store could not keep the template of slot %d: %s</source>
        <translation>存储无法保存槽位 %d 的模板：%s</translation>
    </message>
    <message id="IDS_1552">
        <source>The store keeps the template, but could not note it on this module: %s</source>
        <translation>存储已保存该模板，但无法记录它在此模块上：%s</translation>
    </message>
    <message id="IDS_1553">
        <source>%s (%s)</source>
        <translation>%s（%s）</translation>
    </message>
    <message id="IDS_1554">
        <source>Added %s to the store.</source>
        <translation>已将 %s 添加到存储。</translation>
    </message>
    <message id="IDS_1555">
        <source>%s is now %s.</source>
        <translation>%s 已改名为 %s。</translation>
    </message>
    <message id="IDS_1556">
        <source>slot %d  %s  %s, enrolled %s on %s</source>
        <translation>槽位 %d  %s  %s，登记于 %s，在 %s 上</translation>
    </message>
    <message id="IDS_1557">
        <source>no finger enrolled</source>
        <translation>未登记手指</translation>
    </message>
    <message id="IDS_1558">
        <source>The store holds no person.</source>
        <translation>存储中没有人员。</translation>
    </message>
    <message id="IDS_1559">
        <source>Remove %s and their %d templates (slots %s) from the store?</source>
        <translation>要从存储中删除 %s 及其 %d 个模板（槽位 %s）吗？</translation>
    </message>
    <message id="IDS_1560">
        <source>Remove %s from the store?</source>
        <translation>要从存储中删除 %s 吗？</translation>
    </message>
    <message id="IDS_1561">
        <source>Removed %s and their %d templates (slots %s) from the store.</source>
        <translation>已从存储中删除 %s 及其 %d 个模板（槽位 %s）。</translation>
    </message>
    <message id="IDS_1562">
        <source>Removed %s from the store.</source>
        <translation>已从存储中删除 %s。</translation>
    </message>
    <message id="IDS_1563">
        <source>Cleared from %s: slots %s.</source>
        <translation>已从 %s 清除：槽位 %s。</translation>
    </message>
    <message id="IDS_1564">
        <source>Slot %d not cleared: %s</source>
        <translation>槽位 %d 未清除：%s</translation>
    </message>
    <message id="IDS_1565">
        <source>Slots %s were not cleared from %s: %s</source>
        <translation>槽位 %s 未从 %s 清除：%s</translation>
    </message>
    <message id="IDS_1566">
        <source>%s still holds slots %s: clear them there (kelvane-cli -p %s clear SLOT).</source>
        <translation>%s 仍保存槽位 %s：请在该模块上清除（kelvane-cli -p %s clear SLOT）。</translation>
    </message>
    <message id="IDS_1567">
        <source>Slot %d: %s (%s) adopted</source>
        <translation>槽位 %d：%s（%s）已导入</translation>
    </message>
    <message id="IDS_1568">
        <source>Slot %d: %s (%s) is in the store already</source>
        <translation>槽位 %d：%s（%s）已在存储中</translation>
    </message>
    <message id="IDS_1569">
        <source>Slots %s are not named in %s: left out.</source>
        <translation>槽位 %s 未在 %s 中指定：未导入。</translation>
    </message>
    <message id="IDS_1570">
        <source>%d templates adopted from %s.</source>
        <translation>已导入 %d 个模板，来自 %s。</translation>
    </message>
    <message id="IDS_1571">
        <source>%d templates of the %s fleet (slots %s) written into %s.</source>
        <translation>已写入 %d 个模板（%s 机群，槽位 %s）到 %s。</translation>
    </message>
    <message id="IDS_1572">
        <source>Export not written; %s was left as it was: %s</source>
        <translation>未写入导出；%s 保持原样：%s</translation>
    </message>
    <message id="IDS_1573">
        <source>The store's log is empty.</source>
        <translation>存储的日志为空。</translation>
    </message>
    <message id="IDS_1574">
        <source>%d templates open with the site key and match their digests.</source>
        <translation>%d 个模板可用站点密钥打开，并与其摘要一致。</translation>
    </message>
    <message id="IDS_1575">
        <source>%d of %d templates do not open or do not match their digests.</source>
        <translation>%d 个模板（共 %d 个）无法打开或与其摘要不一致。</translation>
    </message>
    <message id="IDS_1576">
        <source>Slot %d (%s, %s): %s</source>
        <translation>槽位 %d（%s，%s）：%s</translation>
    </message>
    <message id="IDS_1577">
        <source>%s: %s (device name %s, device ID %d, %d slots), last seen on %s at %s</source>
        <translation>%s：%s（设备名称 %s，设备 ID %d，%d 个槽位），最后在 %s 上出现于 %s</translation>
    </message>
    <message id="IDS_1578">
        <source>Registered %s.</source>
        <translation>已登记 %s。</translation>
    </message>
    <message id="IDS_1579">
        <source>%s has %d slots: the fleet slots %s of its model cannot go on it.</source>
        <translation>%s 有 %d 个槽位：其型号的机群槽位 %s 不能放到它上面。</translation>
    </message>
    <message id="IDS_1580">
        <source>The store has no module.</source>
        <translation>存储中没有模块。</translation>
    </message>
    <message id="IDS_1590">
        <source>The module may still hold a template in slot %d that the store does not know: clear it (Module::clear(%d)).</source>
        <translation>模块的槽位 %d 中可能仍有一个存储不知道的模板：请清除它（Module::clear(%d)）。</translation>
    </message>
    <message id="IDS_1591">
        <source>Slot %d of this module holds a template the store does not know: adopt the module's backup into the store (store import) or clear the slot.</source>
        <translation>此模块的槽位 %d 中有一个存储不知道的模板：请将模块的备份导入存储（store import），或清除该槽位。</translation>
    </message>
    <message id="IDS_1592">
        <source>The backup %s is not adopted: %s. Nothing was written to the store.</source>
        <translation>未导入备份 %s：%s。未向存储写入任何内容。</translation>
    </message>
    <message id="IDS_1593">
        <source>the folder cannot be read (%s)</source>
        <translation>无法读取该文件夹（%s）</translation>
    </message>
    <message id="IDS_1594">
        <source>%s cannot be read (%s)</source>
        <translation>无法读取 %s（%s）</translation>
    </message>
    <message id="IDS_1595">
        <source>%s is %llu bytes long, where a %s template is %d</source>
        <translation>%s 长 %llu 字节，而 %s 的模板为 %d 字节</translation>
    </message>
    <message id="IDS_1596">
        <source>%s is no slot of a %s (1-%d)</source>
        <translation>%s 不是 %s 的槽位（1-%d）</translation>
    </message>
    <message id="IDS_1597">
        <source>it holds no template file (NNNN.fpt)</source>
        <translation>其中没有模板文件（NNNN.fpt）</translation>
    </message>
    <message id="IDS_1598">
        <source>it has no manifest.json, so it is not known to be a whole backup</source>
        <translation>其中没有 manifest.json，因此无法确认它是完整的备份</translation>
    </message>
    <message id="IDS_1599">
        <source>its manifest says templates were left out</source>
        <translation>其清单表明有模板被遗漏</translation>
    </message>
    <message id="IDS_1600">
        <source>the manifest %s cannot be used (%s)</source>
        <translation>无法使用清单 %s（%s）</translation>
    </message>
    <message id="IDS_1601">
        <source>its manifest says templates of %llu bytes, where a %s template is %d</source>
        <translation>其清单表明模板为 %llu 字节，而 %s 的模板为 %d 字节</translation>
    </message>
    <message id="IDS_1602">
        <source>%s does not match the manifest: %s</source>
        <translation>%s 与清单不符：%s</translation>
    </message>
</context>
</TS>
