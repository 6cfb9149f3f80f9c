// Run-as passwords at the server (the fields and the withheld mark are
// described in model/persist_base.h).
//
// - At rest a password is protected by the system's data protection under
//   the machine's key: the text kProtectedPrefix, then the protected bytes in
//   hexadecimal. A plain password from an older database is read as it is
//   and protected at the next store of its object.
// - The plain text goes only to the agent that runs a step (RevealPasswords
//   on the copy sent to it) and to the server's own logon (RevealPassword).
//   Clients get the withheld mark instead (SessionDatabase).
#ifndef SERVER_PASSWORDS_H
#define SERVER_PASSWORDS_H

#include <model/persist_base.h>

extern const char kProtectedPrefix[];

// Puts in place of each withheld mark of an object that a client sent the
// password the mark stands for, as stored (none when that object is gone):
// a copy the client made of an object takes the original's password. A mark
// stands for a password only beside the account (domain and user) that the
// password belongs to: beside another, the field gets no password and the
// result is FALSE, as a client must not run as an account whose password it
// never knew.
BOOL ResolveWithheldPasswords(CNeoDatabase* database, CPPersistBase* incoming);
// Protects every plain password of the object; a withheld mark left
// becomes no password. TRUE when a field changed.
// Throws the system's error code when the protection fails.
BOOL ProtectPasswords(CPPersistBase* object);
// The same for the object and every object filed under it.
void ProtectPasswordsWithChildren(CNeoDatabase* database, CPPersistBase* object);
// Turns every protected password of the object into its plain text.
void RevealPasswords(CPPersistBase* object);
// The plain text of a stored password: a protected one revealed (empty when
// that fails), any other as it is.
CString RevealPassword(const CString& stored);

#endif
