/*
 * Turns error codes into names, messages and exceptions. RaiseEngineError saves errno, takes the
 * error lock, fills one context shared by all threads, and throws an exception whose constructor
 * formats the message from that context and copies its items. The context must therefore be filled
 * before the exception is built, and the lock held across both steps. Lookups by code search fixed
 * tables, and operating system errors are first translated to engine codes.
 */
#include "engine/foundation/engine_error.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/os/cp932.h"

namespace kura {
namespace {

// In bytes, for each text of the context.
constexpr std::size_t kMaxContextText = 255;
// Stands in for codes without an entry and for entries without a message.
constexpr const char* kUnknownError = "An unknown error occurred";

// Ties a code to its name and message template. A message can hold at most three places, and the
// items must be listed in the order of the places, not in the order of the context.
struct ErrorEntry {
  std::uint16_t code;
  const char* name;
  const char* message;  // nullptr: the generic text
  int items[3];  // the context items that fill each %s, in order
};

// The item numbers are 0 server, 1 user, 2 database, 3 table, 4 field, 5 index, 6 message and 7
// operating system error. Code 9729 with {5, 3} thus puts the index name in its first place and
// the table name in its second. Items left out of the braces become 0, so a message with more
// places than listed items would show the server name there.
const ErrorEntry kErrors[] = {
    {0, "KURA_NONE", nullptr, {}},
    {8705, "KURA_BOF", "Beginning of table '%s' unexpectedly encountered", {3}},
    {8706, "KURA_EOF", "End of table '%s' unexpectedly encountered", {3}},
    {8708, "KURA_KEYORRECDELETED", "Record has been changed or deleted by another user, session, or table cursor in the table '%s'", {3}},
    {8709, "KURA_NOCURRREC", "No current record in the table '%s'", {3}},
    {8710, "KURA_RECNOTFOUND", "Record not found in the table '%s'", {3}},
    {8711, "KURA_ENDOFBLOB", "End of blob data in the table '%s' reached prematurely", {3}},
    {8961, "KURA_HEADERCORRUPT", "Header information corrupt in the table '%s'", {3}},
    {8962, "KURA_FILECORRUPT", "Data record buffers corrupt in the table '%s'", {3}},
    {8963, "KURA_MEMOCORRUPT", "BLOB block buffers corrupt in the table '%s'", {3}},
    {8965, "KURA_INDEXCORRUPT", "Index page buffers corrupt in the table '%s'", {3}},
    {9217, "KURA_READERR", "Error reading from the table '%s'", {3}},
    {9218, "KURA_WRITEERR", "Error writing to the table '%s'", {3}},
    {9220, "KURA_FILEDELETEFAIL", "Cannot delete the table '%s'", {3}},
    {9221, "KURA_FILENOACCESS", "Error accessing header information for the table '%s'", {3}},
    {9477, "KURA_RECTOOBIG", "Maximum record size exceeded in the table '%s'", {3}},
    {9479, "KURA_TABLEFULL", "The table '%s' is full and cannot contain any more data", {3}},
    {9482, "KURA_INTERNALLIMIT", "Too many filters defined for the table '%s'", {3}},
    {9487, "KURA_INDEXLIMIT", "Maximum or minimum limits on number of indexes or fields in an index exceeded in the table '%s'", {3}},
    {9492, "KURA_FLDLIMIT", "Maximum or minimum limits on number of fields, auto-increment field value, or field size exceeded in the table '%s'", {3}},
    {9494, "KURA_OPENBLOBLIMIT", "Too many blobs opened in the table '%s'", {3}},
    {9498, "KURA_BLOBLIMIT", "Too many blob fields or invalid blob block size specified for the table '%s'", {3}},
    {9729, "KURA_KEYVIOL", "Duplicate key found in the index '%s' of the table '%s'", {5, 3}},
    {9730, "KURA_MINVALERR", "The value for the field '%s' in the table '%s' is below the minimum allowable value", {4, 3}},
    {9731, "KURA_MAXVALERR", "The value for the field '%s' in the table '%s' is above the maximum allowable value", {4, 3}},
    {9732, "KURA_REQDERR", "A value must be provided for the field '%s' in the table '%s'", {4, 3}},
    {9985, "KURA_OUTOFRANGE", "Invalid field number or name '%s' specified for the table '%s'", {4, 3}},
    {9993, "KURA_PRIMARYKEYREDEFINE", "A primary index is already defined for the table '%s' and cannot be added again", {3}},
    {9998, "KURA_INVALIDBLOBOFFSET", "Invalid blob offset into the table '%s' specified", {3}},
    {10000, "KURA_INVALIDFLDTYPE", "Invalid field definition specified for the field '%s' in the table '%s'", {4, 3}},
    {10006, "KURA_INVALIDVCHKSTRUCT", "Invalid default, min or max validity check, or expression specified for the field '%s' in the table '%s'", {4, 3}},
    {10010, "KURA_INDEXNAMEREQUIRED", "The secondary index name is missing or not specified for the table '%s'", {3}},
    {10015, "KURA_INVALIDPASSWORD", "Password provided for the table '%s' is invalid", {3}},
    {10022, "KURA_INVALIDINDEXNAME", "Invalid secondary index name '%s' specified for the table '%s'", {5, 3}},
    {10023, "KURA_INVALIDIDXDESC", "Invalid field number '%s' specified in the index '%s' for the table '%s'", {4, 5, 3}},
    {10026, "KURA_INVALIDKEY", "Invalid key size specified in the index '%s' for the table '%s'", {5, 3}},
    {10027, "KURA_INDEXEXISTS", "The secondary index '%s' already exists for the table '%s'", {5, 3}},
    {10029, "KURA_INVALIDBLOBLEN", "Invalid blob length in the table '%s'", {3}},
    {10030, "KURA_INVALIDBLOBHANDLE", "Invalid blob handle for the table '%s' specified", {3}},
    {10031, "KURA_TABLEOPEN", "The table '%s' is already in use", {3}},
    {10038, "KURA_INVALIDFIELDNAME", "Invalid or duplicate field name '%s' specified for the table '%s'", {4, 3}},
    {10050, "KURA_NOSUCHFILTER", "Invalid filter handle specified for the table '%s'", {3}},
    {10051, "KURA_INVALIDFILTER", "Filter error for the table '%s' - %s", {3, 6}},
    {10055, "KURA_INVALIDINDEXDELETE", "The primary index cannot be removed from the table '%s'", {3}},
    {10241, "KURA_LOCKED", "The table '%s' is already locked by another user", {3}},
    {10242, "KURA_UNLOCKFAILED", "Cannot unlock table or record in the table '%s'", {3}},
    {10249, "KURA_LOCKTIMEOUT", "General lock failure with the table '%s'", {3}},
    {10253, "KURA_NEEDEXCLACCESS", "The table '%s' must be opened exclusively", {3}},
    {10258, "KURA_RECLOCKFAILED", "Record in the table '%s' is in use by another user", {3}},
    {10498, "KURA_NOTSUFFTABLERIGHTS", "Insufficient rights to the table '%s', a password is required", {3}},
    {10753, "KURA_NOTABLOB", "Invalid blob field '%s' specified for the table '%s'", {4, 3}},
    {10758, "KURA_NOTINITIALIZED", "The database engine is not initialized", {}},
    {11010, "KURA_OSENOENT", "Table '%s' does not exist", {3}},
    {11012, "KURA_OSEMFILE", "Too many operating system files open while attempting to open the table '%s'", {3}},
    {11013, "KURA_OSEACCES", "Access denied to table '%s'", {3}},
    {11014, "KURA_OSEBADF", "Invalid operating system file handle for the table '%s'", {3}},
    {11016, "KURA_OSENOMEM", "There is insufficient operating system memory available for the current operation", {}},
    {11017, "KURA_OSEINVMEM", "Invalid length for the in-memory table '%s'", {3}},
    {11023, "KURA_OSENODEV", "Access denied to logical operating system device for the table '%s'", {3}},
    {11025, "KURA_OSENOTSAM", "The table '%s' has been moved", {3}},
    {11047, "KURA_OSUNKNOWN", "An unknown operating system error %s occurred with the table '%s'", {7, 3}},
    {11276, "KURA_REMOTECOMMLOST", "The connection to the database server at '%s' has been lost", {0}},
    {11279, "KURA_REMOTEUNKNOWN", "An unknown error ('%s') occurred with the connection to the database server at '%s', please check the server log", {6, 0}},
    {11280, "KURA_REMOTECONNECT", "A connection to the database server at '%s' cannot be established", {0}},
    {11281, "KURA_REMOTENOLOGIN", "A connection to the database server at '%s' cannot be established, the server is not accepting new logins", {0}},
    {11282, "KURA_REMOTEMAXCONNECT", "A connection to the database server at '%s' cannot be established, the maximum number of connections has been reached", {0}},
    {11283, "KURA_REMOTEADDRESSBLOCK", "A connection to the database server at '%s' cannot be established, the client address is blocked", {0}},
    {11284, "KURA_REMOTECALLBACK", nullptr, {}},
    {11285, "KURA_REMOTECALLBACKERR", "A server callback error occurred for the database server at '%s'", {0}},
    {11286, "KURA_REMOTEVERSION", "A call to the database server at '%s' failed, the client engine version does not match the server", {0}},
    {11287, "KURA_REMOTEINVLOGIN", "A connection to the database server at '%s' cannot be established, the login information provided is invalid", {0}},
    {11288, "KURA_REMOTENOTAUTH", "The user '%s' is not authorized to perform this operation with the database '%s' on the database server at '%s'", {1, 2, 0}},
    {11289, "KURA_REMOTENOTADMIN", "The user '%s' is not authorized to perform administration functions on the database server at '%s'", {1, 0}},
    {11290, "KURA_REMOTEINVUSER", "The user name is either invalid or blank", {}},
    {11291, "KURA_REMOTENOUSER", "The user '%s' does not exist on the database server at '%s'", {1, 0}},
    {11292, "KURA_REMOTEDUPUSER", "The user '%s' already exists on the database server at '%s'", {1, 0}},
    {11293, "KURA_REMOTEINVDB", "The database name or directory is either invalid or blank", {}},
    {11294, "KURA_REMOTENODB", "The database '%s' does not exist on the database server at '%s'", {2, 0}},
    {11295, "KURA_REMOTEDUPDB", "The database '%s' already exists on the database server at '%s'", {2, 0}},
    {11296, "KURA_REMOTEINVDBUSER", "The database user name is either invalid or blank", {}},
    {11297, "KURA_REMOTENODBUSER", "The database user '%s' does not exist for the database '%s' on the database server at '%s'", {1, 2, 0}},
    {11298, "KURA_REMOTEDUPDBUSER", "The database user '%s' already exists for the database '%s' on the database server at '%s'", {1, 2, 0}},
    {11299, "KURA_REMOTEINVREQUEST", "An invalid or unknown request was made to the database server at '%s'", {0}},
    {11300, "KURA_IMPORTERROR", "An error occurred during the import into the table '%s' - %s", {3, 6}},
    {11301, "KURA_EXPORTERROR", "An error occurred during the export from the table '%s' - %s", {3, 6}},
    {11949, "KURA_SQLPARSE", "SQL error - %s", {6}},
    {12035, "KURA_OLDVERSION", "The table '%s' is not the correct version", {3}},
    {12292, "KURA_SEARCHCOLREQD", "Invalid field '%s' specified for the index '%s' in the table '%s'", {4, 5, 3}},
    {13060, "KURA_TABLEEXISTS", "The table '%s' already exists", {3}},
    {15001, "KURA_COMPRESS", "Error compressing data", {}},
    {15002, "KURA_UNCOMPRESS", "Error uncompressing data", {}},
    {15878, "KURA_CANNOTLOADLDDRV", "The language driver for the table '%s' is not available or installed", {3}},
};

struct RequestEntry {
  std::uint16_t code;
  const char* name;
};

// The numbers 117 to 119 have no entry, so position and code differ from 120 on; the table must be
// searched by code, not indexed.
const RequestEntry kRequests[] = {
    {0, "REQUEST_RECONNECT"},
    {1, "REQUEST_LOGIN"},
    {2, "REQUEST_LOGOUT"},
    {3, "REQUEST_SESSIONPARAMS"},
    {4, "REQUEST_GETTABLENAMES"},
    {5, "REQUEST_OPENDATADIR"},
    {6, "REQUEST_CLOSEDATADIR"},
    {7, "REQUEST_ADDPASSWORD"},
    {8, "REQUEST_DELPASSWORD"},
    {9, "REQUEST_DELALLPASSWORDS"},
    {10, "REQUEST_GETDBNAMES"},
    {11, "REQUEST_STARTTXN"},
    {12, "REQUEST_COMMITTXN"},
    {13, "REQUEST_ROLLBACKTXN"},
    {14, "REQUEST_CREATECURSOR"},
    {15, "REQUEST_OPENCURSOR"},
    {16, "REQUEST_CLOSECURSOR"},
    {17, "REQUEST_CLONECURSOR"},
    {18, "REQUEST_FREECURSOR"},
    {19, "REQUEST_SETINDEXNAME"},
    {20, "REQUEST_SETTOBEGIN"},
    {21, "REQUEST_SETTOEND"},
    {22, "REQUEST_SETTORECNO"},
    {23, "REQUEST_SETTOCURSOR"},
    {24, "REQUEST_GETCURRECORD"},
    {25, "REQUEST_CLONECURRECORD"},
    {26, "REQUEST_GETNEXTRECORD"},
    {27, "REQUEST_GETPRIORRECORD"},
    {28, "REQUEST_APPENDRECORD"},
    {29, "REQUEST_MODIFYRECORD"},
    {30, "REQUEST_DELETERECORD"},
    {31, "REQUEST_FLUSHBUFFERS"},
    {32, "REQUEST_FLUSHOSBUFFERS"},
    {33, "REQUEST_REFRESH"},
    {34, "REQUEST_SETTOBOOKMARK"},
    {35, "REQUEST_FIND"},
    {36, "REQUEST_SETRANGE"},
    {37, "REQUEST_RESETRANGE"},
    {38, "REQUEST_TABLEISLOCKED"},
    {39, "REQUEST_RECORDISLOCKED"},
    {40, "REQUEST_WRITELOCKTABLE"},
    {41, "REQUEST_WRITEUNLOCKTABLE"},
    {42, "REQUEST_WRITEUNLOCKRECORD"},
    {43, "REQUEST_LOCKSEMAPHORE"},
    {44, "REQUEST_UNLOCKSEMAPHORE"},
    {45, "REQUEST_GETDATAHEADER"},
    {46, "REQUEST_TABLEEXISTS"},
    {47, "REQUEST_PROGRESSCALLBACK"},
    {48, "REQUEST_CREATETABLE"},
    {49, "REQUEST_RESTRUCTURETABLE"},
    {50, "REQUEST_REPAIRTABLE"},
    {51, "REQUEST_UPGRADETABLE"},
    {52, "REQUEST_EMPTYTABLE"},
    {53, "REQUEST_DELETETABLE"},
    {54, "REQUEST_RENAMETABLE"},
    {55, "REQUEST_OPTIMIZETABLE"},
    {56, "REQUEST_COPYTABLE"},
    {57, "REQUEST_ADDPRIMARYINDEX"},
    {58, "REQUEST_ADDSECONDARYINDEX"},
    {59, "REQUEST_DELETEINDEX"},
    {60, "REQUEST_DELETEALLINDEXES"},
    {61, "REQUEST_SUPPRESSAUTOINC"},
    {62, "REQUEST_OPENBLOB"},
    {63, "REQUEST_FREEBLOB"},
    {64, "REQUEST_FREEALLBLOBS"},
    {65, "REQUEST_GETBLOB"},
    {66, "REQUEST_PUTBLOB"},
    {67, "REQUEST_TRUNCATEBLOB"},
    {68, "REQUEST_GETBLOBSIZE"},
    {69, "REQUEST_ADDEXPRFILTER"},
    {70, "REQUEST_ADDCALLBACKFILTER"},
    {71, "REQUEST_DROPFILTER"},
    {72, "REQUEST_ACTIVATEFILTER"},
    {73, "REQUEST_DEACTIVATEFILTER"},
    {74, "REQUEST_GETFILTEROPTIMIZELEVEL"},
    {75, "REQUEST_CALLBACKRESPONSE"},
    {76, "REQUEST_CREATESTMT"},
    {77, "REQUEST_PREPARESTMT"},
    {78, "REQUEST_SETSTMTPARAMS"},
    {79, "REQUEST_EXECUTESTMT"},
    {80, "REQUEST_FREESTMT"},
    {81, "REQUEST_SAVERESULT"},
    {82, "REQUEST_CONNECTPARAMS"},
    {83, "REQUEST_BEGINBUFFERLOAD"},
    {84, "REQUEST_ENDBUFFERLOAD"},
    {85, "REQUEST_BEGINBUFFERSAVE"},
    {86, "REQUEST_ENDBUFFERSAVE"},
    {87, "REQUEST_GETUSERNAMES"},
    {88, "REQUEST_ADDUSER"},
    {89, "REQUEST_MODIFYUSER"},
    {90, "REQUEST_DELETEUSER"},
    {91, "REQUEST_GETUSER"},
    {92, "REQUEST_ADDDB"},
    {93, "REQUEST_MODIFYDB"},
    {94, "REQUEST_DELETEDB"},
    {95, "REQUEST_GETDB"},
    {96, "REQUEST_GETDBUSERNAMES"},
    {97, "REQUEST_ADDDBUSER"},
    {98, "REQUEST_MODIFYDBUSER"},
    {99, "REQUEST_DELETEDBUSER"},
    {100, "REQUEST_GETDBUSER"},
    {101, "REQUEST_MODIFYCONFIG"},
    {102, "REQUEST_GETCONFIG"},
    {103, "REQUEST_GETLOG"},
    {104, "REQUEST_STARTSERVER"},
    {105, "REQUEST_STOPSERVER"},
    {106, "REQUEST_GETUPTIME"},
    {107, "REQUEST_GETMEMORYUSAGE"},
    {108, "REQUEST_GETMAINPORT"},
    {109, "REQUEST_GETADMINPORT"},
    {110, "REQUEST_GETSESSIONS"},
    {111, "REQUEST_GETCONNECTEDSESSIONS"},
    {112, "REQUEST_GETSESSIONINFO"},
    {113, "REQUEST_DISCONNECTSESSION"},
    {114, "REQUEST_REMOVESESSION"},
    {115, "REQUEST_IMPORTTABLE"},
    {116, "REQUEST_EXPORTTABLE"},
    {120, "REQUEST_TEXTINDEXPARAMS"},
    {121, "REQUEST_BACKUPTABLE"},
    {122, "REQUEST_RESTORETABLE"},
    {123, "REQUEST_READRECORDBLOCK"},
    {124, "REQUEST_CANCELRECORD"},
    {125, "REQUEST_GETMAINADDRESS"},
    {126, "REQUEST_GETADMINADDRESS"},
    {127, "REQUEST_GETSERVERNAME"},
    {128, "REQUEST_SETTORECBUF"},
    {129, "REQUEST_READNEXTRECORDBLOCK"},
    {130, "REQUEST_READPRIORRECORDBLOCK"},
    {131, "REQUEST_READFIRSTRECORDBLOCK"},
    {132, "REQUEST_READLASTRECORDBLOCK"},
    {133, "REQUEST_READABSOLUTERECORDBLOCK"},
    {134, "REQUEST_READBOOKMARKRECORDBLOCK"},
    {135, "REQUEST_REFRESHRECORDBLOCK"},
    {136, "REQUEST_ADDRECORDBLOCK"},
    {137, "REQUEST_UPDATERECORDBLOCK"},
    {138, "REQUEST_DELETERECORDBLOCK"},
};

// Searches from the start, so the first entry wins should a code appear twice, and the table's
// order does not matter for the result. Returns null for an unlisted code, which the callers test
// before using the entry.
const ErrorEntry* FindError(std::uint16_t code) {
  for (const auto& e : kErrors) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

// The details of the latest error. The seven texts are stored in the order that the item numbers
// of kErrors refer to, so neither can be rearranged alone.
struct ErrorContext {
  std::uint16_t code = 0;
  std::string texts[7];
  std::int32_t os_error = 0;
  std::int32_t socket_error = 0;
};

// One context for the whole process, not one for each thread, which is why changes to it are made
// under ErrorLock. Being a local static, it is built on first use and is ready even for an error
// raised while other statics are initialised.
ErrorContext& Context() {
  static ErrorContext context;
  return context;
}

// Recursive because RaiseEngineError holds it while ClearErrorContext and SetErrorContext lock it
// again; an ordinary mutex would block the thread on itself.
std::recursive_mutex& ErrorLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Names are CP932, so a cut must not split a double-byte character.
std::string CutErrorText(std::string_view text) {
  return platform::Cp932Cut(text, kMaxContextText);
}

// Fills each place from the current context, so the result depends on what SetErrorContext stored
// last. The entry must have a message: GetErrorMessage tests for null before calling.
std::string FormatMessage(const ErrorEntry& entry) {
  std::string out;
  const int* item = entry.items;
  for (const char* p = entry.message; *p; ++p) {
    // At the last character p[1] is the terminating NUL, so looking one ahead stays inside the
    // text.
    if (p[0] == '%' && p[1] == 's') {
      // The inserted text goes straight to the output, so a "%s" inside a table name is not filled
      // in turn.
      out += GetErrorContextItem(*item++);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// The base class is built first and formats its text from the shared context; the members then
// copy the same context. The copies keep the exception's details intact when a later error
// replaces the context. With code 11010 and the table customer the text reads "Kura Engine Error #
// 11010 Table 'customer' does not exist". The two numbers travel as decimal text and are parsed
// back; a context without an error gives "0", which parses as well.
EKuraEngineError::EKuraEngineError(std::uint16_t code)
    : platform::EDatabaseError("Kura Engine Error # " + std::to_string(code) + " " +
                               GetErrorMessage(code)),
      ErrorCode(code),
      RemoteServer(GetErrorContextItem(ecRemoteServer)),
      User(GetErrorContextItem(ecUser)),
      Database(GetErrorContextItem(ecDatabase)),
      Table(GetErrorContextItem(ecTable)),
      Field(GetErrorContextItem(ecField)),
      Index(GetErrorContextItem(ecIndex)),
      Message(GetErrorContextItem(ecMessage)),
      OSErrorCode(std::stoi(GetErrorContextItem(ecOSErrorCode))),
      SocketErrorCode(std::stoi(GetErrorContextItem(ecSocketErrorCode))) {}

// Throws with the context as it stands, neither clearing nor filling it; a caller that has details
// to report goes through RaiseEngineError.
void RaiseEngineException(std::uint16_t code) { throw EKuraEngineError(code); }

void RaiseEngineError(std::uint16_t code, std::string_view server, std::string_view user,
                      std::string_view database, std::string_view table,
                      std::string_view field, std::string_view index,
                      std::string_view message) {
  // The OS error is the one left by the call that failed: read it first.
  // POSIX sockets report through errno as well.
  const int os_error = errno;
  const int socket_error = errno;
  // Held until the exception has been built and thrown, then released as the stack unwinds.
  // Without it another thread could replace the context between SetErrorContext and the
  // constructor's reads, and the message would name the wrong table.
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  ClearErrorContext();
  SetErrorContext(code, os_error, socket_error, server, user, database, table, field, index,
                  message);
  RaiseEngineException(code);
}

// Only unpacks the items. Nothing here runs that could change errno before the other overload
// reads it.
void RaiseEngineError(std::uint16_t code, const TErrorItems& items) {
  RaiseEngineError(code, items.server, items.user, items.database, items.table, items.field,
                   items.index, items.message);
}

// Writes the text and a terminating NUL, so dest needs room for kMaxErrorMessageLength + 1 bytes;
// no size is passed and none is checked.
void GetErrorMessage(std::uint16_t code, char* dest) {
  std::string text = GetErrorMessage(code);
  std::memcpy(dest, text.data(), text.size());
  dest[text.size()] = '\0';
}

// The text reflects the context at the time of the call: asking again for the same code after
// another error may name another table.
std::string GetErrorMessage(std::uint16_t code) {
  const ErrorEntry* entry = FindError(code);
  // The entry is tested before its message, since an unlisted code has no entry, while codes 0 and
  // 11284 have one without a message.
  std::string text = entry && entry->message ? FormatMessage(*entry) : kUnknownError;
  // Held as a short string first (255), then cut to what the buffer takes.
  return platform::Cp932Cut(text, kMaxErrorMessageLength);
}

// Takes no lock itself. During a raise the lock is already held by RaiseEngineError; a caller that
// reads items at another time must hold it through EnterErrorLock if other threads can raise
// errors. The result is a copy and outlives the next change.
std::string GetErrorContextItem(int index) {
  const ErrorContext& c = Context();
  // The range check also guards the array access, as index may be any integer; one that matches no
  // item falls through to an empty text.
  if (index >= ecRemoteServer && index <= ecMessage) return c.texts[index];
  if (index == ecOSErrorCode) return std::to_string(c.os_error);
  if (index == ecSocketErrorCode) return std::to_string(c.socket_error);
  return {};
}

// Empty for an unlisted code. A code without a message still has its name here, as 11284 does.
std::string GetErrorName(std::uint16_t code) {
  const ErrorEntry* entry = FindError(code);
  return entry ? entry->name : "";
}

// Empty for a number without an entry, such as 118.
std::string GetRequestName(std::uint16_t code) {
  for (const auto& r : kRequests) {
    if (r.code == code) return r.name;
  }
  return {};
}

// Gives callers a code for whatever was caught. The cast recognises classes derived from
// EKuraEngineError too; other exceptions, such as std::bad_alloc, come back as KURA_OSUNKNOWN.
std::uint16_t GetExceptionErrorCode(const std::exception& e) {
  if (auto* engine_error = dynamic_cast<const EKuraEngineError*>(&e)) {
    return engine_error->ErrorCode;
  }
  return KURA_OSUNKNOWN;
}

// Lets a caller keep the context steady over several calls. The thread that entered must leave,
// once for each entry; it may raise engine errors in between, because the lock is recursive.
void EnterErrorLock() { ErrorLock().lock(); }
void LeaveErrorLock() { ErrorLock().unlock(); }

// Replaces the whole context, so an argument left empty erases the earlier text instead of keeping
// it.
void SetErrorContext(std::uint16_t code, std::int32_t os_error, std::int32_t socket_error,
                     std::string_view server, std::string_view user, std::string_view database,
                     std::string_view table, std::string_view field, std::string_view index,
                     std::string_view message) {
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  ErrorContext& c = Context();
  c.code = code;
  c.os_error = os_error;
  c.socket_error = socket_error;
  // This order defines the item numbers: the table is the fourth text and so item 3. A change here
  // must be matched in kErrors and in the ec constants.
  const std::string_view texts[7] = {server, user, database, table, field, index, message};
  for (int i = 0; i < 7; ++i) c.texts[i] = CutErrorText(texts[i]);
}

// Empties the texts and sets the numbers to 0, so that no detail of an earlier error can appear in
// a later message.
void ClearErrorContext() {
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  ErrorContext& c = Context();
  c.code = 0;
  c.os_error = 0;
  c.socket_error = 0;
  for (auto& t : c.texts) t.clear();
}

// Must be called directly after the failed call, since a library call in between may overwrite
// errno.
std::uint16_t OSErrorToEngineError() { return OSErrorToEngineError(errno); }

// Takes the number as an argument, so a caller can save errno, clean up, and translate it
// afterwards. Several system errors share one engine code, so the original number cannot be
// recovered from the result.
std::uint16_t OSErrorToEngineError(int error) {
  switch (error) {
    case ENOENT:
    // A part of the path that is not a directory means the file cannot exist either.
    case ENOTDIR: return KURA_OSENOENT;
    case EMFILE:
    // EMFILE is the limit of the process and ENFILE that of the whole system; both are reported as
    // too many open files.
    case ENFILE: return KURA_OSEMFILE;
    case EACCES:
    case EPERM:
    // Writing to a read-only file system is reported as denied access, like missing permissions.
    case EROFS: return KURA_OSEACCES;
    case EBADF: return KURA_OSEBADF;
    case ENOMEM: return KURA_OSENOMEM;
    case ENODEV: return KURA_OSENODEV;
    // Raised by the system when a rename or link would cross from one file system to another.
    case EXDEV: return KURA_OSENOTSAM;
    // Also the answer for 0. The message of this code prints the system's number, which
    // RaiseEngineError takes from errno, so errno must still hold it when the error is raised:
    // with EIO, 5 on Linux, the text begins "An unknown operating system error 5 occurred".
    default: return KURA_OSUNKNOWN;
  }
}

}  // namespace kura
