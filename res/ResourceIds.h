// Named ids of the string table (res/kelvane_*.ts, message id "IDS_<number>") and of the
// dialogs' controls (objectName "ctl<number>" in res/*.ui). Plain C++, no toolkit: the protocol
// and operations layers include it as well as the window.
//
// A string id's name says what its text says; the text itself is in the string table, used
// exactly as it stands there. Control ids may repeat between dialogs, never within one. IDOK and
// IDCANCEL (1 and 2, the dialogs' OK and CANCEL) are platform/UserInterface.h's.
//
// Include it from source files only, not from a header: the tests name some of these ids
// themselves and include the project's headers.
#pragma once

// --- Port and connection ---
constexpr int IDS_OPEN_PORT_FAILED = 102;            // "Failed to open %s port!"
constexpr int IDS_DEVICE_CONNECTED = 103;            // "Device was connected."
constexpr int IDS_DEVICE_DISCONNECTED = 104;         // "Device was disconnected."
constexpr int IDS_COMMUNICATION_FAILED = 121;        // "Fail in communicating with the device !"
constexpr int IDS_NO_RESPONSE = 176;                 // "Fail to receive response! ..."
constexpr int IDS_CREATE_THREAD_FAILED = 177;        // "Fail to create thread!"
constexpr int IDS_SEND_FAILED = 183;                 // "Fail in sending a command packet !"
constexpr int IDS_COMMUNICATION_ERROR = 184;         // "Communication Error" (message box title)
constexpr int IDS_CHECK_CONNECTION = 185;            // "Please check connection with the device !"
constexpr int IDS_NO_DEVICE_NAME = 281;              // "Failed to get device name!"

// --- File dialogs and template files ---
constexpr int IDS_TEMPLATE_FILE_FILTER = 105;        // "Template File(*.fpt)|*.fpt|"
constexpr int IDS_SAVE_TEMPLATE_SUCCESS = 106;       // "Success to save template file"
constexpr int IDS_SAVE_TEMPLATE_FAILED = 107;        // "Fail to save template file"
constexpr int IDS_TEMPLATE_FILE_FILTER_ALL = 108;    // "Template File(*.fpt)|...|All Files (*.*)|..."
constexpr int IDS_SELECT_TEMPLATE_DATA_FILE = 114;   // "Please select template data file!"
constexpr int IDS_SELECT_TEMPLATE_FILE = 135;        // "Please select the template file! "
constexpr int IDS_OPEN_TEMPLATE_FAILED = 136;        // "Fail to open the template file !"
constexpr int IDS_SELECT_SECOND_TEMPLATE_FILE = 138; // "Please select the second template file ! "
constexpr int IDS_BITMAP_FILE_FILTER = 142;          // "Bitmap File(*.bmp)|*.bmp|"
constexpr int IDS_SAVE_SUCCESS = 143;                // "Save Success"

// --- Input checks of the command panel ---
constexpr int IDS_TEMPLATE_NO_MISSING = 109;         // "Please input a template number!(1~%d)"
constexpr int IDS_TEMPLATE_NO_AGAIN = 110;           // "Please input a template number again!(1~%d)"
constexpr int IDS_SECURITY_LEVEL_MISSING = 111;      // "Please input a security level!(1~%d)"
constexpr int IDS_SECURITY_LEVEL_AGAIN = 112;        // "Please input a security level again!(1~%d)"
constexpr int IDS_TIME_OUT_RANGE = 115;              // "Invalid Value. \nPlease input TimeOut(0-60)!"
constexpr int IDS_DEVICE_ID_RANGE = 116;             // "Invalid Device ID. \nPlease input device ID(1-254)!"
constexpr int IDS_ONE_OR_ZERO = 119;                 // "Please input 1 or 0 "
constexpr int IDS_RUN_ENROLL_TO_RAM_FIRST = 179;     // "Please Run First Command 'Enroll And Store To RAM' ."
constexpr int IDS_OPERATION_MODE_INVALID = 180;      // "Invalid Operation Mode !"

// --- Labels and buttons of the command panel, per row ---
constexpr int IDS_PARAM_TEMPLATE_NO = 122;           // "Template No :"
constexpr int IDS_FILE_SAVE = 123;                   // "Save..."
constexpr int IDS_PATH_SAVE = 124;                   // "Template File Save Path :"
constexpr int IDS_FILE_OPEN = 125;                   // "Open..."
constexpr int IDS_PATH_OPEN = 126;                   // "Template File Path :"
constexpr int IDS_PARAM_SECURITY_LEVEL = 127;        // "Security Level :"
constexpr int IDS_PARAM_TIME_OUT = 128;              // "Time Out :"
constexpr int IDS_PARAM_DEVICE_ID = 129;             // "Device ID :"
constexpr int IDS_PARAM_BAUD_RATE = 131;             // "BaudRate :"
constexpr int IDS_PARAM_ON_OFF = 133;                // "On/Off[1/0]: "
constexpr int IDS_PARAM_OPERATION_MODE = 134;        // "Operation Mode :"
constexpr int IDS_SLED_OFF = 181;                    // "SLED Off" (LED button)
constexpr int IDS_SLED_ON = 182;                     // "SLED On"

// --- Results and progress shown in the result box ---
constexpr int IDS_INPUT_FINGER = 113;                // "Input your finger"
constexpr int IDS_TEMPLATE_NO_RESULT = 139;          // "Result : Success\r\nTemplate No : %d"
constexpr int IDS_RESULT_FAIL = 140;                 // "Result : Fail\r\n" (a result text follows)
constexpr int IDS_RECEIVE_IMAGE_SUCCESS = 141;       // "Result : Receive Image Success"
constexpr int IDS_EMPTY_ID_RESULT = 145;             // "Result : Success\r\nEmpty ID : %d"
constexpr int IDS_ENROLL_COUNT_RESULT = 146;         // "Result : Success\r\nEnroll Count : %d"
constexpr int IDS_RELEASE_FINGER = 147;              // "Release your finger"
constexpr int IDS_TWO_MORE = 148;                    // "Two More"
constexpr int IDS_ONE_MORE = 149;                    // "One More"
constexpr int IDS_AGAIN = 150;                       // "\r\nAgain... !"
constexpr int IDS_CLEARED_COUNT_RESULT = 151;        // "Result : Success\r\nCleared Template Count : %d"
constexpr int IDS_STATUS_NOT_EMPTY = 152;            // "Result : Success\r\nStatus : Not Empty"
constexpr int IDS_STATUS_EMPTY = 153;                // "Result : Success\r\nStatus : Empty"
constexpr int IDS_BROKEN_TEMPLATE_RESULT = 154;      // "...Broken Template Count : %d\r\nFirst Broken Template ID : %d"
constexpr int IDS_SECURITY_LEVEL_RESULT = 155;       // "Result : Success\r\nSecurity Level : %d"
constexpr int IDS_FINGER_TIME_OUT_RESULT = 156;      // "Result : Success\r\nFinger Time Out: %d s"
constexpr int IDS_DEVICE_ID_RESULT = 157;            // "Result : Success.\nDevice ID : %d"
constexpr int IDS_RESULT_SUCCESS = 158;              // "Result : Success."
constexpr int IDS_FW_VERSION_RESULT = 159;           // "Result : Success\r\nFirmware Version: %d.%d"
constexpr int IDS_FINGER_DETECTED = 160;             // "Finger Detected."
constexpr int IDS_FINGER_NOT_DETECTED = 161;         // "Finger not Detected."
constexpr int IDS_FP_CANCEL_SUCCESS = 163;           // "Result : FP Cancel Success."
constexpr int IDS_BAUD_RATE_VALUE_INVALID = 164;     // "Result : Success\r\nInvalid Baud Rate Value"
constexpr int IDS_BAUD_RATE_RESULT = 165;            // "Result : Success\r\nBaudRate: %d\r\nYou need to restart unit..."
constexpr int IDS_DUPLICATION_CHECK_ON = 166;        // "Result : Success\r\nDuplication Check : ON"
constexpr int IDS_DUPLICATION_CHECK_OFF = 167;       // "Result : Success\r\nDuplication Check : OFF"
constexpr int IDS_VERIFY_OK = 168;                   // "Result : Verify OK"
constexpr int IDS_DOWNLOAD_SUCCESS_INPUT_FINGER = 169; // "Result : Download Success\r\nInput your finger"
constexpr int IDS_IDENTIFY_OK = 170;                 // "Result : Identify OK."
constexpr int IDS_OPERATION_MODE_INVALID_RESULT = 171; // "Result : Success\r\nInvalid Operation Mode"
constexpr int IDS_ACCESS_READER_MODE = 172;          // "Result : Success\r\nAccessReader Mode."
constexpr int IDS_COMMAND_MODE = 173;                // "Result : Success\r\nCommand Mode."
constexpr int IDS_UPLOADING_IMAGE = 178;             // "Uploading image..."
constexpr int IDS_DEVICE_NAME_RESULT = 282;          // "Result : Success.\nDevice ID : %s"
constexpr int IDS_DOWNLOAD_ALL_CLEARS = 285;         // "All existing templates will be cleared before ..."
constexpr int IDS_OPERATIONS_COMPLETED = 286;        // "Operations Completed!"
constexpr int IDS_UNSUPPORTED_COMMAND = 287;         // "Unsupported Command!"

// --- Window title and the dialog's fixed captions ---
constexpr int IDS_WINDOW_TITLE = 186;                // "Tarnwick " (the device name follows)
constexpr int IDS_CAPTION_COMMUNICATION = 187;       // "Communication   Information"
constexpr int IDS_CAPTION_COM_PORT = 188;            // "Com Port :"
constexpr int IDS_CAPTION_BAUD_RATE = 189;           // "Baud Rate :"
constexpr int IDS_CAPTION_SECURITY_LEVEL = 190;      // "Security Level :"
constexpr int IDS_CAPTION_FINGER_TIME_OUT = 191;     // "Finger Time Out :"
constexpr int IDS_CAPTION_SEND_COMMAND = 192;        // "Send  Command"
constexpr int IDS_CAPTION_COMMAND = 193;             // "Command :"
constexpr int IDS_CAPTION_DAT = 194;                 // "DAT :"
constexpr int IDS_CAPTION_SAVE = 196;                // "Save..."
constexpr int IDS_CAPTION_LED_ON = 197;              // "LED ON"
constexpr int IDS_CAPTION_FP_CANCEL = 199;           // "FP CANCEL"
constexpr int IDS_CAPTION_SEND = 200;                // "SEND"
constexpr int IDS_CAPTION_RECEIVED_RESULT = 201;     // "Received  Result"
constexpr int IDS_CAPTION_COMMAND_PACKET = 202;      // "Command  Packet"
constexpr int IDS_CAPTION_CMD = 203;                 // "CMD :"
constexpr int IDS_CAPTION_CONNECT = 204;             // "Connect"
constexpr int IDS_CAPTION_DISCONNECT = 205;          // "Disconnect"
constexpr int IDS_CAPTION_CKS = 206;                 // "CKS :"
constexpr int IDS_CAPTION_RET = 207;                 // "RET :"
constexpr int IDS_CAPTION_RESPONSE_PACKET = 208;     // "Response Packet"
constexpr int IDS_CAPTION_RCM = 209;                 // "RCM :"

// --- Rows of the command list ---
constexpr int IDS_CMD_VERIFY = 210;
constexpr int IDS_CMD_IDENTIFY = 211;
constexpr int IDS_CMD_IDENTIFY_FREE = 212;
constexpr int IDS_CMD_ENROLL = 213;
constexpr int IDS_CMD_ENROLL_ONE_TIME = 214;
constexpr int IDS_CMD_CHANGE_TEMPLATE = 215;
constexpr int IDS_CMD_CLEAR_TEMPLATE = 216;
constexpr int IDS_CMD_CLEAR_ALL_TEMPLATE = 217;
constexpr int IDS_CMD_GET_EMPTY_ID = 218;
constexpr int IDS_CMD_GET_ENROLL_COUNT = 219;
constexpr int IDS_CMD_GET_TEMPLATE_STATUS = 220;
constexpr int IDS_CMD_GET_BROKEN_TEMPLATE = 221;
constexpr int IDS_CMD_READ_TEMPLATE = 222;
constexpr int IDS_CMD_WRITE_TEMPLATE = 223;
constexpr int IDS_CMD_SET_SECURITY_LEVEL = 224;
constexpr int IDS_CMD_GET_SECURITY_LEVEL = 225;
constexpr int IDS_CMD_SET_FINGER_TIME_OUT = 226;
constexpr int IDS_CMD_GET_FINGER_TIME_OUT = 227;
constexpr int IDS_CMD_SET_DEVICE_ID = 228;
constexpr int IDS_CMD_GET_DEVICE_ID = 229;
constexpr int IDS_CMD_GET_FW_VERSION = 230;
constexpr int IDS_CMD_FINGER_DETECT = 231;
constexpr int IDS_CMD_SET_BAUDRATE = 233;
constexpr int IDS_CMD_SET_DUPLICATION_CHECK = 234;
constexpr int IDS_CMD_GET_DUPLICATION_CHECK = 235;
constexpr int IDS_CMD_ENTER_STANDBY_MODE = 236;
constexpr int IDS_CMD_ENROLL_AND_STORE_IN_RAM = 237;
constexpr int IDS_CMD_GET_ENROLL_DATA = 238;
constexpr int IDS_CMD_GET_FEATURE_DATA = 239;         // "Get Feature Data of Captured FP"
constexpr int IDS_CMD_VERIFY_DOWNLOADED_FEATURE = 240; // "Verify Downloaded Feature with Captured FP"
constexpr int IDS_CMD_IDENTIFY_DOWNLOADED_FEATURE = 241; // "Identify Downloaded Feature with Captured FP"
constexpr int IDS_CMD_GET_DEVICE_NAME = 242;
constexpr int IDS_CMD_SET_OPERATION_MODE = 243;
constexpr int IDS_CMD_GET_OPERATION_MODE = 244;
constexpr int IDS_CMD_UP_IMAGE = 245;
constexpr int IDS_CMD_UPLOAD_ALL_TEMPLATES = 283;
constexpr int IDS_CMD_DOWNLOAD_ALL_TEMPLATES = 284;

// --- Texts of the module's result codes (RET fail, DAT the code) ---
constexpr int IDS_ERR_VERIFY_NG = 251;               // "Verify NG"
constexpr int IDS_ERR_IDENTIFY_NG = 252;             // "Identify NG"
constexpr int IDS_ERR_NO_EMPTY_TEMPLATE = 253;       // "Empty Template no Exist"
constexpr int IDS_ERR_NO_BROKEN_TEMPLATE = 254;      // "Broken Template no Exist"
constexpr int IDS_ERR_TEMPLATE_EXISTS = 255;         // "Template of this ID Already Exist"
constexpr int IDS_ERR_TEMPLATE_EMPTY = 256;          // "This Template is Already Empty"
constexpr int IDS_ERR_INVALID_TEMPLATE_NO = 257;     // "Invalid Template No"
constexpr int IDS_ERR_ALL_TEMPLATES_EMPTY = 258;     // "All Templates are Empty"
constexpr int IDS_ERR_INVALID_TEMPLATE_DATA = 259;   // "Invalid Template Data"
constexpr int IDS_ERR_INVALID_SECURITY_LEVEL = 260;  // "Invalid Security Level"
constexpr int IDS_ERR_DUPLICATED_ID = 261;           // "Duplicated ID : " (the ID follows)
constexpr int IDS_ERR_INVALID_TIME_OUT = 262;        // "Invalid Time Out Value"
constexpr int IDS_ERR_BAD_QUALITY = 263;             // "Bad Quality Image"
constexpr int IDS_ERR_SMALL_LINES = 264;             // "Small line Image"
constexpr int IDS_ERR_TOO_FAST = 265;                // "Too fast swiping"
constexpr int IDS_ERR_TIME_OUT = 266;                // "Time Out"
constexpr int IDS_ERR_GENERALIZE_FAIL = 267;         // "Fail to Generalize"
constexpr int IDS_ERR_NOT_AUTHORIZED = 268;          // "Device not authorized."
constexpr int IDS_ERR_DEVICE_ID_NOT_SET = 269;       // "Device ID yet not set"
constexpr int IDS_ERR_EXCEPTION_ERROR = 270;         // "Exception Error "
constexpr int IDS_ERR_MEMORY_ERROR = 271;            // "Memory Error "
constexpr int IDS_ERR_INVALID_DUPLICATION_OPTION = 272; // "Invalid Duplication Check Option"
constexpr int IDS_ERR_INVALID_PARAMETER = 273;       // "Invalid Parameter"
constexpr int IDS_ERR_FINGER_NOT_RELEASED = 274;     // "No Release Finger Fail"
constexpr int IDS_ERR_INTERNAL_ERROR = 275;          // "Internal Error."
constexpr int IDS_ERR_CANCELLED = 276;               // "Cancelled."
constexpr int IDS_ERR_INVALID_OPERATION_MODE = 277;  // "Invalid Operation Mode"
constexpr int IDS_ERR_PASSWORD_NOT_SET = 278;        // "Password was not set."
constexpr int IDS_ERR_FINGER_NOT_DETECTED = 279;     // "Finger is not detected."
constexpr int IDS_ERR_FAIL = 280;                    // "Fail" (any other code)

// --- The project's own texts of the window (9xx) ---
constexpr int IDS_SIMULATED_MODULE = 901;            // "Simulated module" (port list row)
constexpr int IDS_PORT_PERMISSION_HINT = 902;        // "You are not allowed to use this port. ..."
constexpr int IDS_TEMPLATE_TOO_LARGE = 903;          // "Invalid Parameter\r\nTemplate size %d bytes: too large ..."
constexpr int IDS_TEMPLATE_FILE_TOO_LONG = 904;      // "The template file is too long (%d bytes; at most %d)."
constexpr int IDS_TEMPLATE_FILE_EMPTY = 905;         // "The template file is empty."
constexpr int IDS_TEMPLATE_FILE_TOO_SHORT = 906;     // "The template file is too short (%d bytes; at least %d)."
constexpr int IDS_SAVE_IMAGE_FAILED = 907;           // "Fail to save image file"
constexpr int IDS_TEMPLATES_NOT_SAVED = 908;         // "\r\nTemplates not saved : " (a list follows)
constexpr int IDS_TEMPLATES_NOT_WRITTEN = 909;       // "\r\nTemplates not written : " (a list follows)
constexpr int IDS_COMMAND_SEND_FAILED = 910;         // "Fail in sending a command packet !" (command packet)
constexpr int IDS_FOLDER_FILE_UNREADABLE = 920;      // "The template file %s cannot be read (%s). Nothing was cleared."
constexpr int IDS_FOLDER_FILE_WRONG_SIZE = 921;      // "The template file %s is %d bytes long; ... Nothing was cleared."
constexpr int IDS_FOLDER_UNREADABLE = 922;           // "The folder %s cannot be read (%s). Nothing was cleared."
constexpr int IDS_NOT_REGULAR_FILE = 923;            // "not a regular file"
constexpr int IDS_UPLOAD_ALL_STOPPED = 924;          // "Upload All Templates stopped at template %d: ..."
constexpr int IDS_TEMPLATES_SAVED = 925;             // "\r\nTemplates saved : " (a list follows)
constexpr int IDS_NO_TEMPLATE_SAVED = 926;           // "\r\nNo template was saved."
constexpr int IDS_LOCK_NOT_MADE = 950;               // "Cannot create the lock file %s that keeps ...: %s"
constexpr int IDS_LOCK_FOLDER_NOT_OWNED = 951;       // "its folder belongs to another user"
constexpr int IDS_LOCK_FOLDER_SHARED = 952;          // "other users can write in its folder"

// --- The command line's own texts (9xx) ---
constexpr int IDS_NO_PORT_CHOSEN = 960;
constexpr int IDS_INFO_LINE = 961;
constexpr int IDS_ON = 962;
constexpr int IDS_OFF = 963;
constexpr int IDS_BACKUP_DONE = 964;
constexpr int IDS_TEMPLATE_NOT_SAVED = 965;
constexpr int IDS_RESTORE_DONE = 966;
constexpr int IDS_TEMPLATE_NOT_WRITTEN = 967;
constexpr int IDS_READ_BACK_DIFFERS = 968;
constexpr int IDS_READ_BACK_FAILED = 969;
constexpr int IDS_READ_BACK_EQUAL = 970;
constexpr int IDS_MANIFEST_UNUSABLE = 971;
constexpr int IDS_FILE_NOT_AS_MANIFEST = 972;
constexpr int IDS_MANIFEST_FILE_MISSING = 973;
constexpr int IDS_MANIFEST_FILE_UNLISTED = 974;
constexpr int IDS_MANIFEST_SIZE_DIFFERS = 975;
constexpr int IDS_MANIFEST_HASH_DIFFERS = 976;
constexpr int IDS_BACKUP_TEMPLATE_SIZE = 977;
constexpr int IDS_FILE_TEMPLATE_SIZE = 978;
constexpr int IDS_NO_TEMPLATE_FILE = 979;
constexpr int IDS_FOLDER_HOLDS_BACKUP = 980;
constexpr int IDS_CREATE_FOLDER_FAILED = 981;
constexpr int IDS_WRITE_FILE_FAILED = 982;
constexpr int IDS_OPEN_LOG_FAILED = 983;
constexpr int IDS_COPY_SIZE_DIFFERS = 984;
constexpr int IDS_COPY_DONE = 985;
constexpr int IDS_IMAGE_SAVED = 986;
constexpr int IDS_IMAGE_FILE_TYPE = 987;
constexpr int IDS_UNKNOWN_COMMAND = 988;
constexpr int IDS_TAKES_NO_VALUE = 989;
constexpr int IDS_NEEDS_VALUES = 990;
constexpr int IDS_USE_SUBCOMMAND = 991;
constexpr int IDS_INVALID_BAUD_RATE = 992;
constexpr int IDS_ONE_PORT_ONLY = 993;
constexpr int IDS_COPY_PORTS = 994;
constexpr int IDS_SOURCE_IS_TARGET = 995;
constexpr int IDS_TOO_MANY_STATE_FILES = 996;
constexpr int IDS_SIM_START_FAILED = 997;
constexpr int IDS_INTERRUPTED = 998;
constexpr int IDS_TIME_LEFT = 999;

// --- Finding the module's baud rate (the window's connect) ---
constexpr int IDS_TRY_OTHER_BAUD_RATES = 1000;       // "The module does not answer at the chosen baud rate. ... Try the other baud rates?"
constexpr int IDS_TRYING_BAUD_RATE = 1001;           // "Trying %d baud ..." (result box while searching)
constexpr int IDS_NO_BAUD_RATE_ANSWERED = 1002;      // "The module did not answer at any baud rate. ..."

// --- The image save dialog and the image viewer ---
constexpr int IDS_PNG_FILE_FILTER = 1010;            // "PNG Image(*.png)|*.png|" (after IDS_BITMAP_FILE_FILTER)
constexpr int IDS_ZOOM_FIT = 1011;                   // "Fit"
constexpr int IDS_ZOOM_1_1 = 1012;                   // "1:1"
constexpr int IDS_ZOOM_2_1 = 1013;                   // "2:1"
constexpr int IDS_ZOOM_TIP = 1014;                   // "Zoom: Ctrl+0 fit, Ctrl+1 1:1, Ctrl+2 2:1"

// --- The packet log window and --log FILE ---
constexpr int IDS_LOG_HOST_TO_MODULE = 1110;         // "host > module" (a line's direction)
constexpr int IDS_LOG_MODULE_TO_HOST = 1111;         // "module > host"
constexpr int IDS_LOG_WINDOW_TITLE = 1112;           // "Packet Log"
constexpr int IDS_LOG_SAVE = 1113;                   // "Save Log..."
constexpr int IDS_LOG_CLEAR = 1114;                  // "Clear"
constexpr int IDS_LOG_BUTTON = 1115;                 // "Log..." (main dialog)
constexpr int IDS_LOG_FILE_FILTER = 1116;            // "Log File(*.log)|*.log|Text File(*.txt)|*.txt|"
constexpr int IDS_LOG_BUTTON_TIP = 1117;             // "Packet log (Ctrl+L)"
constexpr int IDS_BULK_PROGRESS = 1120;              // "%d of %d templates   %s/s   %s left"
constexpr int IDS_IMAGE_PROGRESS = 1121;             // "%d of %d packets   %s/s   %s left"
constexpr int IDS_BULK_STOPPED = 1122;               // "\r\nStopped by FP CANCEL after %d of %d templates."
constexpr int IDS_TEMPLATES_WRITTEN = 1123;          // "\r\nTemplates written : " (a list follows)
// The backups: whole or not at all, restored slot by slot.
constexpr int IDS_BACKUP_INCOMPLETE = 1200;
constexpr int IDS_BACKUP_NOT_COUNTED = 1201;
constexpr int IDS_RESTORE_STOPPED = 1202;
constexpr int IDS_RESTORE_STOPPED_FIRST = 1203;
constexpr int IDS_FILE_NOT_A_SLOT = 1204;
constexpr int IDS_NO_MANIFEST = 1205;
constexpr int IDS_BACKUP_NOT_WHOLE = 1206;
constexpr int IDS_TEMPLATES_REMOVED = 1207;
constexpr int IDS_REMOVAL_SKIPPED = 1208;
constexpr int IDS_CONFIRM_REPLACE = 1209;
constexpr int IDS_NOT_COPIED = 1210;
constexpr int IDS_NOT_TRIED = 1211;
constexpr int IDS_COPY_SLOT_BEYOND = 1212;
constexpr int IDS_MANIFEST_NOT_SAVED = 1213; // "\r\nmanifest.json could not be written (%s): ..."

// --- The command line: files, output and questions that protect the module (1250-1299) ---
constexpr int IDS_LOG_WRITE_FAILED = 1250;           // "Cannot write the packet log %s: %s; the run goes on without it."
constexpr int IDS_STDOUT_WRITE_FAILED = 1251;        // "Cannot write the standard output: %s; the run stops."
constexpr int IDS_STATE_FILE_UNUSABLE = 1252;        // "Cannot use the state file %s: %s"
constexpr int IDS_TEMPLATE_FILE_WRONG_SIZE = 1253;   // "The template file is %d bytes long; this module takes %d bytes."
constexpr int IDS_CONFIRM_NEEDS_YES = 1254;          // "%s Standard input is not a terminal to answer on: use --yes to go ahead without asking."
constexpr int IDS_NOT_CONFIRMED = 1255;              // "Not confirmed: nothing was changed."
constexpr int IDS_CLEAR_ALL_QUESTION = 1256;         // "The module holds %d templates. Clear them all?"
constexpr int IDS_NOT_A_NUMBER = 1257;               // "%s is not a number (decimal, or hexadecimal after 0x)."
constexpr int IDS_PORT_NAMED_TWICE = 1258;           // "The port %s is named twice (first as %s)."

// --- The command line: arguments, info, baud search and progress labels (1400-1449) ---
constexpr int IDS_INFO_PARTIAL = 1400;          // "Device name %s, model %s, security level %d, finger time-out %d s"
constexpr int IDS_INFO_FW_VERSION = 1401;       // "F/W version %d.%d"
constexpr int IDS_INFO_DEVICE_ID = 1402;        // "device ID %d"
constexpr int IDS_INFO_DUPLICATION = 1403;      // "duplication check %s"
constexpr int IDS_INFO_ENROLLED = 1404;         // "enrolled templates %d"
constexpr int IDS_INFO_NOT_SUPPORTED = 1405;    // "%s: not supported by this module"
constexpr int IDS_INFO_SEPARATOR = 1406;        // ", "
constexpr int IDS_SLOT_OUT_OF_RANGE = 1407;     // "slot %s is out of range 1-%d"
constexpr int IDS_LEVEL_OUT_OF_RANGE = 1408;    // "security level %s is out of range 1-5"
constexpr int IDS_TIME_OUT_OUT_OF_RANGE = 1409; // "finger time-out %s is out of range 0-60 (seconds)"
constexpr int IDS_DEVICE_ID_OUT_OF_RANGE = 1410; // "device ID %s is out of range 1-254"
constexpr int IDS_DUPLICATION_VALUE = 1411;     // "duplication check %s: use 1 (on) or 0 (off)"
constexpr int IDS_OPERATION_MODE_VALUE = 1412;  // "operation mode %s: use 1 (access reader) or 2 (command)"
constexpr int IDS_NO_ANSWER_AT_BAUD = 1413;     // "%s (no answer at %d baud: the module may be set to another rate; try --baud auto)"
constexpr int IDS_BAUD_FOUND = 1414;            // "%s: the module answers at %d baud"
constexpr int IDS_PROGRESS_READING = 1415;      // "reading"
constexpr int IDS_PROGRESS_WRITING = 1416;      // "writing"
constexpr int IDS_PROGRESS_VERIFYING = 1417;    // "verifying"

// --- Transfers and closing the window (13xx) ---
constexpr int IDS_FOLDER_FILE_OUT_OF_RANGE = 1300;   // "The template file %s is not a template number of this module (1~%d). ..."
constexpr int IDS_STOP_TRANSFER_AND_CLOSE = 1301;    // "A transfer is running. Stop it and close?"
constexpr int IDS_DOWNLOAD_ALL_STOPPED = 1302;       // "Download All Templates stopped at template %d: ..."
constexpr int IDS_NO_TEMPLATE_WRITTEN = 1303;        // "\r\nNo template was written."

// --- Controls of the main dialog (res/KelvaneDlg.ui) ---
constexpr int IDC_CONNECT = 1000;              // Connect button
constexpr int IDC_DISCONNECT = 1001;           // Disconnect button
constexpr int IDC_FILE1 = 1002;                // Save.../Open... beside the first path
constexpr int IDC_PARAM = 1003;                // the command's value (template no., level, ...)
constexpr int IDC_FILE2 = 1004;                // Open... beside the second path
constexpr int IDC_FP_CANCEL = 1005;            // FP CANCEL button
constexpr int IDC_BAUD_PARAM = 1006;           // baud rate list of Set BaudRate
constexpr int IDC_OPERATION_MODE = 1007;       // mode list of Set Operation Mode
constexpr int IDC_LED = 1008;                  // LED button
constexpr int IDC_SEND = 1009;                 // SEND button
constexpr int IDC_CMD_PACKET = 1010;           // command packet in hex
constexpr int IDC_COM_PORT_LABEL = 1013;
constexpr int IDC_BAUD_RATE_LABEL = 1014;
constexpr int IDC_FINGER_TIME_OUT_LABEL = 1015;
constexpr int IDC_COMMAND_PACKET_GROUP = 1016;
constexpr int IDC_RESP_PACKET = 1017;          // response packet in hex
constexpr int IDC_CMD_LABEL = 1018;
constexpr int IDC_SEND_COMMAND_GROUP = 1019;
constexpr int IDC_COMMAND_LABEL = 1020;
constexpr int IDC_CMD_DAT_LABEL = 1021;
constexpr int IDC_CMD_CKS_LABEL = 1022;
constexpr int IDC_RESPONSE_PACKET_GROUP = 1023;
constexpr int IDC_RET_LABEL = 1024;
constexpr int IDC_SECURITY_LEVEL = 1025;       // the module's security level
constexpr int IDC_FINGER_TIME_OUT = 1026;      // the module's finger time-out
constexpr int IDC_RESP_DAT_LABEL = 1027;
constexpr int IDC_RESULT = 1028;               // the result box
constexpr int IDC_PROGRESS = 1080;             // progress bar below the result box
constexpr int IDC_RCM = 1029;
constexpr int IDC_SECURITY_LEVEL_LABEL = 1030;
constexpr int IDC_RET = 1031;
constexpr int IDC_RESP_DAT = 1032;
constexpr int IDC_RESP_CKS = 1033;
constexpr int IDC_RESP_CKS_LABEL = 1034;
constexpr int IDC_CMD = 1035;
constexpr int IDC_RESULT_GROUP = 1036;
constexpr int IDC_CMD_DAT = 1037;
constexpr int IDC_CMD_CKS = 1038;
constexpr int IDC_TEMPLATE_PATH = 1039;        // first template file path
constexpr int IDC_COM_PORT = 1040;             // port list (editable: a name or a path)
constexpr int IDC_BAUD_RATE = 1041;            // baud rate of the port
constexpr int IDC_COMMAND = 1042;              // command list
constexpr int IDC_TEMPLATE_PATH2 = 1043;       // second template file path
constexpr int IDC_RCM_LABEL = 1047;
constexpr int IDC_PARAM_LABEL = 1049;          // label of IDC_PARAM
constexpr int IDC_PATH_LABEL = 1050;           // label of IDC_TEMPLATE_PATH
constexpr int IDC_PATH_LABEL2 = 1051;          // label of IDC_TEMPLATE_PATH2
constexpr int IDC_LOG = 1070;                  // Log...: opens the packet log window

// --- Controls of the image viewer (res/BmpDialog.ui) ---
constexpr int IDC_IMAGE_FRAME = 1037;          // the frame the image is shown in
constexpr int IDC_IMAGE_ZOOM = 1060;           // zoom list: fit, 1:1, 2:1
constexpr int IDC_IMAGE_SAVE = 1061;           // Save...: the image as shown

// --- People and the store: the fleet's words (fingers, the names file, import, export) ---
constexpr int IDS_FINGER_WORDS = 1500; // "left thumb"
constexpr int IDS_FINGER_WORDS_1 = 1501; // "left index"
constexpr int IDS_FINGER_WORDS_2 = 1502; // "left middle"
constexpr int IDS_FINGER_WORDS_3 = 1503; // "left ring"
constexpr int IDS_FINGER_WORDS_4 = 1504; // "left little"
constexpr int IDS_FINGER_WORDS_5 = 1505; // "right thumb"
constexpr int IDS_FINGER_WORDS_6 = 1506; // "right index"
constexpr int IDS_FINGER_WORDS_7 = 1507; // "right middle"
constexpr int IDS_FINGER_WORDS_8 = 1508; // "right ring"
constexpr int IDS_FINGER_WORDS_9 = 1509; // "right little"
constexpr int IDS_NAMES_LINE = 1510; // "%s, line %d: %s"
constexpr int IDS_NAMES_CONTROL_BYTE = 1511; // "a control byte (%s); names and fingers hold none"
constexpr int IDS_NAMES_NOT_UTF8 = 1512; // "a byte that is no UTF-8 text"
constexpr int IDS_NAMES_QUOTES = 1513; // "a quoted field that does not end on its line, or text after its clo..."
constexpr int IDS_NAMES_FIELD_COUNT = 1514; // "%s fields, where a row is slot,name,finger"
constexpr int IDS_NAMES_BAD_SLOT = 1515; // "'%s' is no slot (a number 1-65535)"
constexpr int IDS_NAMES_EMPTY_NAME = 1516; // "the name is empty"
constexpr int IDS_NAMES_BAD_FINGER = 1517; // "'%s' is no finger; the fingers are left-thumb, left-index, left-mid..."
constexpr int IDS_NAMES_SLOT_TWICE = 1518; // "slot %s is named already on line %d"
constexpr int IDS_NAMES_FINGER_TWICE = 1519; // "%s's %s is named already on line %d"
constexpr int IDS_NAMES_UNREADABLE = 1520; // "The names file %s cannot be read: %s"
constexpr int IDS_NAMES_NOT_A_FILE = 1521; // "it is no regular file"
constexpr int IDS_NAMES_TOO_LARGE = 1522; // "%llu bytes, more than a names file may hold (%llu)"
constexpr int IDS_NAMES_EMPTY = 1523; // "The names file %s holds no row: write one slot,name,finger row a line."
constexpr int IDS_IMPORT_MODEL_DIFFERS = 1524; // "%s says model %s, but its device name %s is a %s: the backup is not..."
constexpr int IDS_IMPORT_SLOT_NOT_IN_BACKUP = 1525; // "slot %d is not in the backup %s"
constexpr int IDS_IMPORT_UNKNOWN_PERSON = 1526; // "no person is named %s in the store (add them first: person add)"
constexpr int IDS_IMPORT_FINGER_HELD = 1527; // "%s's %s is in the store already, in slot %d"
constexpr int IDS_IMPORT_SLOT_HELD = 1528; // "slot %d holds %s's %s in the store already"
constexpr int IDS_ENROL_RECORD_SIZE = 1529; // "the template read back has %d bytes where %d were expected of a %s"
constexpr int IDS_UNKNOWN_PERSON = 1530; // "No person is named %s in the store."
constexpr int IDS_PERSON_LACKS_FINGER = 1531; // "%s has no %s in the store."
constexpr int IDS_PERSON_HAS_NO_FINGER = 1532; // "%s has no finger in the store: enrol one first (enroll --person)."
constexpr int IDS_NAME_THE_FINGER = 1533; // "%s has several fingers in the store (%s): name one with --finger."
constexpr int IDS_OTHER_MODEL = 1534; // "%s's %s is a template of a %s (%d bytes); this module is a %s (%d b..."
constexpr int IDS_EXPORT_NOTHING = 1535; // "The store holds no finger to export."
constexpr int IDS_EXPORT_NO_SUCH_MODEL = 1536; // "The store holds no finger of a %s; it holds fingers of %s."
constexpr int IDS_EXPORT_NAME_MODEL = 1537; // "The store holds fingers of several models (%s): name one with --model."

// --- People and the store: kelvane-cli's words ---
constexpr int IDS_SLOT_PERSON = 1540; // "Slot %d: %s (%s)"
constexpr int IDS_SLOT_NOT_IN_STORE = 1541; // "Slot %d: not in the store"
constexpr int IDS_SLOT_OTHER_MODEL = 1542; // "Slot %d: the store's finger there is of a %s, not of this %s"
constexpr int IDS_SLOT_OR_PERSON = 1543; // "%s takes SLOT or --person, not both."
constexpr int IDS_FINGER_NEEDS_PERSON = 1544; // "--finger goes with --person."
constexpr int IDS_PERSON_NEEDS_FINGER = 1545; // "%s --person needs --finger (right-index, left-thumb, ...)."
constexpr int IDS_FINGER_ENROLLED_ALREADY = 1546; // "%s's %s is in the store already, in slot %d."
constexpr int IDS_ENROLLED_PERSON = 1547; // "%s's %s is enrolled in slot %d."
constexpr int IDS_MODULE_MAY_HOLD = 1548; // "The module may still hold a template in slot %d that the store does..."
constexpr int IDS_RESERVATION_KEPT = 1549; // "Slot %d stays reserved in the store: %s"
constexpr int IDS_READ_BACK_NOT_STORED = 1550; // "The template enrolled in slot %d could not be read back (%s); nothi..."
constexpr int IDS_STORE_DID_NOT_KEEP = 1551; // "The store could not keep the template of slot %d: %s"
constexpr int IDS_PLACEMENT_NOT_NOTED = 1552; // "The store keeps the template, but could not note it on this module: %s"
constexpr int IDS_PERSON_WITH_ID = 1553; // "%s (%s)"
constexpr int IDS_PERSON_ADDED = 1554; // "Added %s to the store."
constexpr int IDS_PERSON_RENAMED = 1555; // "%s is now %s."
constexpr int IDS_LIST_FINGER = 1556; // "slot %d  %s  %s, enrolled %s on %s"
constexpr int IDS_LIST_NO_FINGER = 1557; // "no finger enrolled"
constexpr int IDS_NO_PEOPLE = 1558; // "The store holds no person."
constexpr int IDS_CONFIRM_REMOVE_PERSON = 1559; // "Remove %s and their %d templates (slots %s) from the store?"
constexpr int IDS_CONFIRM_REMOVE_PERSON_EMPTY = 1560; // "Remove %s from the store?"
constexpr int IDS_PERSON_REMOVED = 1561; // "Removed %s and their %d templates (slots %s) from the store."
constexpr int IDS_PERSON_REMOVED_EMPTY = 1562; // "Removed %s from the store."
constexpr int IDS_SLOTS_CLEARED = 1563; // "Cleared from %s: slots %s."
constexpr int IDS_SLOT_NOT_CLEARED = 1564; // "Slot %d not cleared: %s"
constexpr int IDS_CLEAR_STOPPED = 1565; // "Slots %s were not cleared from %s: %s"
constexpr int IDS_STILL_PLACED = 1566; // "%s still holds slots %s: clear them there (kelvane-cli -p %s clear ..."
constexpr int IDS_IMPORT_ADOPTED = 1567; // "Slot %d: %s (%s) adopted"
constexpr int IDS_IMPORT_ALREADY = 1568; // "Slot %d: %s (%s) is in the store already"
constexpr int IDS_IMPORT_UNNAMED = 1569; // "Slots %s are not named in %s: left out."
constexpr int IDS_IMPORT_DONE = 1570; // "%d templates adopted from %s."
constexpr int IDS_EXPORT_DONE = 1571; // "%d templates of the %s fleet (slots %s) written into %s."
constexpr int IDS_EXPORT_FAILED = 1572; // "Export not written; %s was left as it was: %s"
constexpr int IDS_LOG_EMPTY = 1573; // "The store's log is empty."
constexpr int IDS_CHECK_DONE = 1574; // "%d templates open with the site key and match their digests."
constexpr int IDS_CHECK_FAILED = 1575; // "%d of %d templates do not open or do not match their digests."
constexpr int IDS_CHECK_FAULT = 1576; // "Slot %d (%s, %s): %s"
constexpr int IDS_MODULE_LINE = 1577; // "%s: %s (device name %s, device ID %d, %d slots), last seen on %s at %s"
constexpr int IDS_MODULE_REGISTERED = 1578; // "Registered %s."
constexpr int IDS_MODULE_SLOTS_BEYOND = 1579; // "%s has %d slots: the fleet slots %s of its model cannot go on it."
constexpr int IDS_NO_MODULES = 1580; // "The store has no module."
constexpr int IDS_MODULE_MAY_HOLD_LIB = 1590; // "The module may still hold a template in slot %d that the store does..."
constexpr int IDS_SLOT_HELD_ON_MODULE = 1591; // "Slot %d of this module holds a template the store does not know: ad..."
constexpr int IDS_IMPORT_FOLDER_REFUSED = 1592; // "The backup %s is not adopted: %s. Nothing was written to the store."
constexpr int IDS_IMPORT_FOLDER_UNREADABLE = 1593; // "the folder cannot be read (%s)"
constexpr int IDS_IMPORT_FILE_UNREADABLE = 1594; // "%s cannot be read (%s)"
constexpr int IDS_IMPORT_FILE_SIZE = 1595; // "%s is %llu bytes long, where a %s template is %d"
constexpr int IDS_IMPORT_FILE_NOT_A_SLOT = 1596; // "%s is no slot of a %s (1-%d)"
constexpr int IDS_IMPORT_NO_TEMPLATE_FILE = 1597; // "it holds no template file (NNNN.fpt)"
constexpr int IDS_IMPORT_NO_MANIFEST = 1598; // "it has no manifest.json, so it is not known to be a whole backup"
constexpr int IDS_IMPORT_INCOMPLETE = 1599; // "its manifest says templates were left out"
constexpr int IDS_IMPORT_MANIFEST_UNUSABLE = 1600; // "the manifest %s cannot be used (%s)"
constexpr int IDS_IMPORT_TEMPLATE_SIZE = 1601; // "its manifest says templates of %llu bytes, where a %s template is %d"
constexpr int IDS_IMPORT_NOT_AS_MANIFEST = 1602; // "%s does not match the manifest: %s"
