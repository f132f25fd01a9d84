#pragma once
// Engine error codes, their messages and the process-wide error context.
// Every engine failure is raised through RaiseEngineError as EKuraEngineError.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/data/database_error.h"

namespace kura {

inline constexpr std::uint16_t KURA_NONE = 0;
inline constexpr std::uint16_t KURA_BOF = 8705;
inline constexpr std::uint16_t KURA_EOF = 8706;
inline constexpr std::uint16_t KURA_KEYORRECDELETED = 8708;
inline constexpr std::uint16_t KURA_NOCURRREC = 8709;
inline constexpr std::uint16_t KURA_RECNOTFOUND = 8710;
inline constexpr std::uint16_t KURA_ENDOFBLOB = 8711;
inline constexpr std::uint16_t KURA_HEADERCORRUPT = 8961;
inline constexpr std::uint16_t KURA_FILECORRUPT = 8962;
inline constexpr std::uint16_t KURA_MEMOCORRUPT = 8963;
inline constexpr std::uint16_t KURA_INDEXCORRUPT = 8965;
inline constexpr std::uint16_t KURA_READERR = 9217;
inline constexpr std::uint16_t KURA_WRITEERR = 9218;
inline constexpr std::uint16_t KURA_FILEDELETEFAIL = 9220;
inline constexpr std::uint16_t KURA_FILENOACCESS = 9221;
inline constexpr std::uint16_t KURA_RECTOOBIG = 9477;
inline constexpr std::uint16_t KURA_TABLEFULL = 9479;
inline constexpr std::uint16_t KURA_INTERNALLIMIT = 9482;
inline constexpr std::uint16_t KURA_INDEXLIMIT = 9487;
inline constexpr std::uint16_t KURA_FLDLIMIT = 9492;
inline constexpr std::uint16_t KURA_OPENBLOBLIMIT = 9494;
inline constexpr std::uint16_t KURA_BLOBLIMIT = 9498;
inline constexpr std::uint16_t KURA_KEYVIOL = 9729;
inline constexpr std::uint16_t KURA_MINVALERR = 9730;
inline constexpr std::uint16_t KURA_MAXVALERR = 9731;
inline constexpr std::uint16_t KURA_REQDERR = 9732;
inline constexpr std::uint16_t KURA_OUTOFRANGE = 9985;
inline constexpr std::uint16_t KURA_PRIMARYKEYREDEFINE = 9993;
inline constexpr std::uint16_t KURA_INVALIDBLOBOFFSET = 9998;
inline constexpr std::uint16_t KURA_INVALIDFLDTYPE = 10000;
inline constexpr std::uint16_t KURA_INVALIDVCHKSTRUCT = 10006;
inline constexpr std::uint16_t KURA_INDEXNAMEREQUIRED = 10010;
inline constexpr std::uint16_t KURA_INVALIDPASSWORD = 10015;
inline constexpr std::uint16_t KURA_INVALIDINDEXNAME = 10022;
inline constexpr std::uint16_t KURA_INVALIDIDXDESC = 10023;
inline constexpr std::uint16_t KURA_INVALIDKEY = 10026;
inline constexpr std::uint16_t KURA_INDEXEXISTS = 10027;
inline constexpr std::uint16_t KURA_INVALIDBLOBLEN = 10029;
inline constexpr std::uint16_t KURA_INVALIDBLOBHANDLE = 10030;
inline constexpr std::uint16_t KURA_TABLEOPEN = 10031;
inline constexpr std::uint16_t KURA_INVALIDFIELDNAME = 10038;
inline constexpr std::uint16_t KURA_NOSUCHFILTER = 10050;
inline constexpr std::uint16_t KURA_INVALIDFILTER = 10051;
inline constexpr std::uint16_t KURA_INVALIDINDEXDELETE = 10055;
inline constexpr std::uint16_t KURA_LOCKED = 10241;
inline constexpr std::uint16_t KURA_UNLOCKFAILED = 10242;
inline constexpr std::uint16_t KURA_LOCKTIMEOUT = 10249;
inline constexpr std::uint16_t KURA_NEEDEXCLACCESS = 10253;
inline constexpr std::uint16_t KURA_RECLOCKFAILED = 10258;
inline constexpr std::uint16_t KURA_NOTSUFFTABLERIGHTS = 10498;
inline constexpr std::uint16_t KURA_NOTABLOB = 10753;
inline constexpr std::uint16_t KURA_NOTINITIALIZED = 10758;
inline constexpr std::uint16_t KURA_OSENOENT = 11010;
inline constexpr std::uint16_t KURA_OSEMFILE = 11012;
inline constexpr std::uint16_t KURA_OSEACCES = 11013;
inline constexpr std::uint16_t KURA_OSEBADF = 11014;
inline constexpr std::uint16_t KURA_OSENOMEM = 11016;
inline constexpr std::uint16_t KURA_OSEINVMEM = 11017;
inline constexpr std::uint16_t KURA_OSENODEV = 11023;
inline constexpr std::uint16_t KURA_OSENOTSAM = 11025;
inline constexpr std::uint16_t KURA_OSUNKNOWN = 11047;
inline constexpr std::uint16_t KURA_REMOTECOMMLOST = 11276;
inline constexpr std::uint16_t KURA_REMOTEUNKNOWN = 11279;
inline constexpr std::uint16_t KURA_REMOTECONNECT = 11280;
inline constexpr std::uint16_t KURA_REMOTENOLOGIN = 11281;
inline constexpr std::uint16_t KURA_REMOTEMAXCONNECT = 11282;
inline constexpr std::uint16_t KURA_REMOTEADDRESSBLOCK = 11283;
inline constexpr std::uint16_t KURA_REMOTECALLBACK = 11284;
inline constexpr std::uint16_t KURA_REMOTECALLBACKERR = 11285;
inline constexpr std::uint16_t KURA_REMOTEVERSION = 11286;
inline constexpr std::uint16_t KURA_REMOTEINVLOGIN = 11287;
inline constexpr std::uint16_t KURA_REMOTENOTAUTH = 11288;
inline constexpr std::uint16_t KURA_REMOTENOTADMIN = 11289;
inline constexpr std::uint16_t KURA_REMOTEINVUSER = 11290;
inline constexpr std::uint16_t KURA_REMOTENOUSER = 11291;
inline constexpr std::uint16_t KURA_REMOTEDUPUSER = 11292;
inline constexpr std::uint16_t KURA_REMOTEINVDB = 11293;
inline constexpr std::uint16_t KURA_REMOTENODB = 11294;
inline constexpr std::uint16_t KURA_REMOTEDUPDB = 11295;
inline constexpr std::uint16_t KURA_REMOTEINVDBUSER = 11296;
inline constexpr std::uint16_t KURA_REMOTENODBUSER = 11297;
inline constexpr std::uint16_t KURA_REMOTEDUPDBUSER = 11298;
inline constexpr std::uint16_t KURA_REMOTEINVREQUEST = 11299;
inline constexpr std::uint16_t KURA_IMPORTERROR = 11300;
inline constexpr std::uint16_t KURA_EXPORTERROR = 11301;
inline constexpr std::uint16_t KURA_SQLPARSE = 11949;
inline constexpr std::uint16_t KURA_OLDVERSION = 12035;
inline constexpr std::uint16_t KURA_SEARCHCOLREQD = 12292;
inline constexpr std::uint16_t KURA_TABLEEXISTS = 13060;
inline constexpr std::uint16_t KURA_COMPRESS = 15001;
inline constexpr std::uint16_t KURA_UNCOMPRESS = 15002;
inline constexpr std::uint16_t KURA_CANNOTLOADLDDRV = 15878;

// The context texts of an error; items that do not apply stay empty.
struct TErrorItems {
  std::string_view server = {};
  std::string_view user = {};
  std::string_view database = {};
  std::string_view table = {};
  std::string_view field = {};
  std::string_view index = {};
  std::string_view message = {};
};

// Indexes for GetErrorContextItem.
enum TErrorContextItem : int {
  ecRemoteServer = 0,
  ecUser = 1,
  ecDatabase = 2,
  ecTable = 3,
  ecField = 4,
  ecIndex = 5,
  ecMessage = 6,
  ecOSErrorCode = 7,
  ecSocketErrorCode = 8,
};

class EKuraEngineError : public platform::EDatabaseError {
 public:
  // Builds the exception for `code` from the current error context.
  explicit EKuraEngineError(std::uint16_t code);

  std::uint16_t ErrorCode;
  std::string RemoteServer;
  std::string User;
  std::string Database;
  std::string Table;
  std::string Field;
  std::string Index;
  std::string Message;
  std::int32_t OSErrorCode;
  std::int32_t SocketErrorCode;

  // The context items 0 to 6 under the names the dataset components give
  // them.
  const std::string& ErrorRemoteName() const { return RemoteServer; }
  const std::string& ErrorUserName() const { return User; }
  const std::string& ErrorDatabaseName() const { return Database; }
  const std::string& ErrorTableName() const { return Table; }
  const std::string& ErrorFieldName() const { return Field; }
  const std::string& ErrorIndexName() const { return Index; }
  const std::string& ErrorMessage() const { return Message; }
};

// Records the context and raises EKuraEngineError; never returns.
[[noreturn]] void RaiseEngineError(std::uint16_t code, std::string_view server,
                                   std::string_view user, std::string_view database,
                                   std::string_view table, std::string_view field,
                                   std::string_view index, std::string_view message);
[[noreturn]] void RaiseEngineError(std::uint16_t code, const TErrorItems& items = {});

// Creates the exception for `code` from the current context and raises it.
[[noreturn]] void RaiseEngineException(std::uint16_t code);

// The longest message text GetErrorMessage writes (the buffer holds one more byte).
inline constexpr std::size_t kMaxErrorMessageLength = 254;

// The code's message with its placeholders filled from the current context,
// written NUL-terminated into `dest`, which must hold 255 bytes.
void GetErrorMessage(std::uint16_t code, char* dest);
std::string GetErrorMessage(std::uint16_t code);

// Items 0-6 as stored, 7 and 8 as signed decimal text, others empty.
std::string GetErrorContextItem(int index);

// The constant name of an error code, or empty for an unknown code.
std::string GetErrorName(std::uint16_t code);
// The trace name of a remote request code, or empty.
std::string GetRequestName(std::uint16_t code);

// The code carried by an EKuraEngineError, else KURA_OSUNKNOWN.
std::uint16_t GetExceptionErrorCode(const std::exception& e);

// The engine code for the last system error (errno), or for `error`:
// ENOENT, ENOTDIR 11010; EMFILE, ENFILE 11012; EACCES, EPERM, EROFS (and a
// sharing refusal) 11013; EBADF 11014; ENOMEM 11016; ENODEV 11023;
// EXDEV 11025; anything else 11047. Asked at once after the failed call,
// before another call can change errno.
std::uint16_t OSErrorToEngineError();
std::uint16_t OSErrorToEngineError(int error);

void EnterErrorLock();
void LeaveErrorLock();
void SetErrorContext(std::uint16_t code, std::int32_t os_error, std::int32_t socket_error,
                     std::string_view server, std::string_view user, std::string_view database,
                     std::string_view table, std::string_view field, std::string_view index,
                     std::string_view message);
void ClearErrorContext();

}  // namespace kura
