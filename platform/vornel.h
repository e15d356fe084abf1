/* The Vornel client operations this utility calls, as nvornel.dll exports them.
   C linkage, cdecl; statuses are 16-bit and 0 means success. */
#ifndef KRN_PLATFORM_VORNEL_H
#define KRN_PLATFORM_VORNEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(VORNEL_BUILDING_DLL)
#define VORNEL_API __declspec(dllexport)
#elif defined(_WIN32) && !defined(VORNEL_STATIC)
#define VORNEL_API __declspec(dllimport)
#else
#define VORNEL_API
#endif

typedef uint16_t VSTATUS;     /* 0 is success */
typedef uint32_t DBHANDLE;    /* opaque; 0 is never a valid handle */
typedef uint32_t NOTEHANDLE;  /* opaque; 0 is never a valid handle */
typedef uint32_t NOTEID;

/* A point in time as the platform keeps it: two 32-bit words. Both words
   0xFFFFFFFF as a since-time means "from the beginning": every note. */
typedef struct { uint32_t words[2]; } VTIMEDATE;

typedef struct { uint8_t bytes[8]; } VDBID;          /* database ID */
typedef struct { uint8_t bytes[20]; } VREPLICAINFO;   /* replica information */

#define VINFO_SIZE 128           /* the database info buffer */
#define VINFO_TITLE 0            /* info field 0 holds the title */

/* Note classes as the class mask of CopyNoteClasses and FindDesignNote. */
#define VNOTE_CLASS_FORM   0x0004
#define VNOTE_CLASS_VIEW   0x0008
#define VNOTE_CLASS_ICON   0x0010
#define VNOTE_CLASS_FILTER 0x0200
#define VNOTE_CLASS_ALL    0x7FFF

/* Access levels of an access control list entry. */
#define VACL_NO_ACCESS 0
#define VACL_DEPOSITOR 1
#define VACL_READER    2
#define VACL_AUTHOR    3
#define VACL_EDITOR    4
#define VACL_DESIGNER  5
#define VACL_MANAGER   6

#define VNOTE_CLASS_DOCUMENT 0x0001  /* data, not design */
#define VNOTE_ID_ICON      0xFFFF0010u  /* names the database's icon note */
#define VDB_CLASS_DEFAULT  0xFF01       /* the class the utility creates */
#define VTEXT_TO_NUL       0xFFFF       /* SetTextItem length: up to the NUL */

/* Statuses the stand-in returns. Callers test for zero only. */
#define VERR_NO_RUNTIME      0x0101  /* runtime not started, or stopped */
#define VERR_BAD_ARGUMENT    0x0102
#define VERR_BAD_HANDLE      0x0103  /* wrong, closed or foreign handle */
#define VERR_NO_SUCH_FILE    0x0104
#define VERR_FILE_EXISTS     0x0105
#define VERR_DAMAGED_FILE    0x0106  /* truncated, damaged or foreign */
#define VERR_NEWER_VERSION   0x0107
#define VERR_IO              0x0108
#define VERR_NOT_FOUND       0x0109  /* no such note or design element */
#define VERR_PATH_TOO_LONG   0x010A
#define VERR_INJECTED        0x010B  /* failure made on purpose by a test */
#define VERR_MISMATCH        0x010C  /* ID or replica info not of that database */
#define VERR_ALREADY_STARTED 0x010D
#define VERR_NO_MEMORY       0x010E
#define VERR_IN_USE          0x010F  /* CreateDatabase over a database held open */
#define VERR_INFO_FULL       0x0110  /* SetInfoField: the text would not fit */
#define VERR_TOO_SMALL       0x0111  /* GetEnvironmentValue: the buffer is too small */

VORNEL_API VSTATUS StartRuntime(int argc, char **argv);
VORNEL_API VSTATUS StopRuntime(void);

VORNEL_API VSTATUS OpenDatabase(const char *path, DBHANDLE *db);
VORNEL_API VSTATUS CloseDatabase(DBHANDLE db);
VORNEL_API VSTATUS CreateDatabase(const char *path, uint16_t dbClass, int force);
VORNEL_API VSTATUS GetBuildVersion(DBHANDLE db, uint16_t *build);

VORNEL_API VSTATUS CopyDatabaseAcl(DBHANDLE source, DBHANDLE target);
VORNEL_API VSTATUS CopyNoteClasses(DBHANDLE source, DBHANDLE target,
                                   VTIMEDATE since, uint16_t classMask);

/* Entry `index` (from 0) of the database's access control list: its name
   (at most `nameSize` - 1 characters and a NUL) and its level (VACL_*).
   VERR_NOT_FOUND past the last entry; VERR_TOO_SMALL when the name does
   not fit. */
VORNEL_API VSTATUS GetAclEntry(DBHANDLE db, uint32_t index, char *name, uint16_t nameSize,
                               uint16_t *level);
/* Gives `name` the access `level` in the database's access control list:
   an entry of that name (ignoring case) takes the level, else one is added
   at the end. Every other entry stays. */
VORNEL_API VSTATUS SetAclEntry(DBHANDLE db, const char *name, uint16_t level);

VORNEL_API VSTATUS ReadDatabaseInfo(DBHANDLE db, char *info /* VINFO_SIZE */);
VORNEL_API VSTATUS WriteDatabaseInfo(DBHANDLE db, const char *info /* VINFO_SIZE */);
/* Copies field `field` of the info text into `text` (at most `limit`
   characters and a NUL); returns the length copied. */
VORNEL_API uint16_t GetInfoField(const char *info, uint16_t field,
                                 char *text, uint16_t limit);
/* Sets field `field` of the info text; a null text clears it. Fails when the
   result would not fit the buffer, leaving it unchanged. */
VORNEL_API VSTATUS SetInfoField(char *info, uint16_t field, const char *text);

VORNEL_API VSTATUS GetDatabaseId(DBHANDLE db, VDBID *id);
VORNEL_API VSTATUS GetReplicaInfo(DBHANDLE db, VREPLICAINFO *replica);

VORNEL_API VSTATUS FindDesignNote(DBHANDLE db, const char *name,
                                  uint16_t classMask, NOTEID *id);
VORNEL_API VSTATUS DeleteNote(DBHANDLE db, NOTEID id, uint16_t flags);
/* Copies note `id` of the source into the target. The IDs and replica
   information must be those of the two databases. `newId` and `reserved`
   may be null. */
VORNEL_API VSTATUS CopyNote(DBHANDLE source, const VDBID *sourceId,
                            const VREPLICAINFO *sourceReplica, NOTEID id,
                            DBHANDLE target, const VDBID *targetId,
                            const VREPLICAINFO *targetReplica,
                            NOTEID *newId, void *reserved);

/* The first note after note ID `after` (0: from the first) whose class is
   in `classMask`, in ascending note IDs: its ID and its class (`noteClass`
   may be null). VERR_NOT_FOUND after the last. */
VORNEL_API VSTATUS NextNote(DBHANDLE db, uint16_t classMask, NOTEID after, NOTEID *next,
                            uint16_t *noteClass);

VORNEL_API VSTATUS OpenNote(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE *note);
VORNEL_API VSTATUS SetTextItem(NOTEHANDLE note, const char *item,
                               const char *text, uint16_t length);
/* Item `index` (from 0) of an open note, as the note handle holds it: its
   name (at most `nameSize` - 1 characters and a NUL) and its text (at most
   `textSize` bytes, no NUL added); `*textLength` is the text's whole length.
   VERR_NOT_FOUND past the last item; VERR_TOO_SMALL when the name or the
   text does not fit (`*textLength` still tells the text's length). */
VORNEL_API VSTATUS GetNoteItem(NOTEHANDLE note, uint32_t index, char *name, uint16_t nameSize,
                               char *text, uint32_t textSize, uint32_t *textLength);
VORNEL_API VSTATUS UpdateNote(NOTEHANDLE note, uint16_t flags);
VORNEL_API VSTATUS CloseNote(NOTEHANDLE note);

/* Copies the value of the environment setting `name` into `value` (at most
   `size` - 1 characters and a NUL) and puts its length into `*length`.
   VERR_NOT_FOUND when no such setting is set (an empty `value`, length 0);
   VERR_TOO_SMALL when the value does not fit (`*length` tells its length,
   `value` is empty); any other non-zero status is a failure to read. */
VORNEL_API VSTATUS GetEnvironmentValue(const char *name, char *value, uint32_t size,
                                       uint32_t *length);
VORNEL_API VSTATUS SetEnvironmentValue(const char *name, const char *value);
/* The full path of the file the environment settings are kept in (at most
   `size` - 1 characters and a NUL): what a caller keeps a copy of before
   it changes a setting, to put it back without the platform. */
VORNEL_API VSTATUS GetEnvironmentFile(char *path, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
