// Which computer a host name names. Agent objects may name their computer
// by any name that reaches it (a DNS name, an address), while an agent names
// itself by its computer name in its announcements.
#ifndef SERVER_HOST_NAMES_H
#define SERVER_HOST_NAMES_H

#include <string>

// The computer name of the computer that `host` names: this computer's for
// any of its own names ("\\" before a name aside) and addresses, the first
// label of a DNS name (as long as a computer name may be; the computer name a
// DNS host name has by default), for an address of another computer that of
// the DNS name it has (a name lookup), else the name itself. Case as given.
std::string ComputerNamed(const char* host);

#endif
