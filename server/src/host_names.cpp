// Built on its own, not in the engine's unit: the socket headers must come
// before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <server/host_names.h>

#include <service/account_rights.h>

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// The numeric address that `name` spells, if it spells one.
BOOL ParseAddress(const std::string& name, sockaddr_storage* address, int* length)
{
    addrinfo hints = {};
    // AI_NUMERICHOST makes getaddrinfo parse only literal addresses and never query DNS, so a host
    // name such as "alpha" fails here and the function returns FALSE.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = NULL;
    if (getaddrinfo(name.c_str(), NULL, &hints, &found) != 0 || !found)
        return FALSE;
    memcpy(address, found->ai_addr, found->ai_addrlen);
    *length = (int)found->ai_addrlen;
    // Only the first result is copied; the list getaddrinfo allocated is freed once its address is
    // in the caller's storage.
    freeaddrinfo(found);
    return TRUE;
}

// Compares only the family and the raw address bytes, so ports and IPv6 scope IDs are ignored.
BOOL SameAddress(const sockaddr* a, const sockaddr* b)
{
    if (a->sa_family != b->sa_family)
        return FALSE;
    if (a->sa_family == AF_INET)
        return memcmp(&((const sockaddr_in*)a)->sin_addr, &((const sockaddr_in*)b)->sin_addr,
                      sizeof(in_addr)) == 0;
    return a->sa_family == AF_INET6 &&
           memcmp(&((const sockaddr_in6*)a)->sin6_addr, &((const sockaddr_in6*)b)->sin6_addr,
                  sizeof(in6_addr)) == 0;
}

// A loopback address, or one of this computer's interfaces.
BOOL IsOwnAddress(const sockaddr* address)
{
    // The first byte of the network-order address decides, so any 127.x.x.x address counts as
    // loopback.
    if (address->sa_family == AF_INET &&
        ((const BYTE*)&((const sockaddr_in*)address)->sin_addr)[0] == 127)
        return TRUE;
    if (address->sa_family == AF_INET6 &&
        IN6_IS_ADDR_LOOPBACK(&((const sockaddr_in6*)address)->sin6_addr))
        return TRUE;
    // The first try uses 16384 bytes. On ERROR_BUFFER_OVERFLOW, size holds the needed length and
    // the call is retried once. Any other failure means the address is treated as not this
    // computer's.
    ULONG size = 16384;
    std::vector<BYTE> buffer(size);
    IP_ADAPTER_ADDRESSES* adapters = (IP_ADAPTER_ADDRESSES*)buffer.data();
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG result = GetAdaptersAddresses(AF_UNSPEC, flags, NULL, adapters, &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(size);
        adapters = (IP_ADAPTER_ADDRESSES*)buffer.data();
        result = GetAdaptersAddresses(AF_UNSPEC, flags, NULL, adapters, &size);
    }
    if (result != NO_ERROR)
        return FALSE;
    for (IP_ADAPTER_ADDRESSES* adapter = adapters; adapter; adapter = adapter->Next)
        for (IP_ADAPTER_UNICAST_ADDRESS* own = adapter->FirstUnicastAddress; own; own = own->Next)
            if (SameAddress(address, own->Address.lpSockaddr))
                return TRUE;
    return FALSE;
}

// A DNS name's first label, as long as a computer name may be.
std::string HostLabel(const std::string& name)
{
    // If the name has no dot, find gives npos and min caps the length instead. For example,
    // "alpha.lan" gives "alpha".
    return name.substr(0, std::min(name.find('.'), (size_t)MAX_COMPUTERNAME_LENGTH));
}

}  // namespace

std::string ComputerNamed(const char* host)
{
    // Drops a leading UNC "\\" prefix, so "\\alpha" is matched as "alpha".
    std::string name = strncmp(host, "\\\\", 2) == 0 ? host + 2 : host;
    char self[256] = "";
    GetLocalComputerName(self, sizeof self);
    std::vector<std::string> ownNames = {".", "localhost", self};
    // The DNS host name and the fully qualified name are added to the names that mean this
    // computer. Comparison is case-insensitive.
    for (COMPUTER_NAME_FORMAT format : {ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        char own[256] = "";
        DWORD length = sizeof own;
        if (GetComputerNameExA(format, own, &length))
            ownNames.push_back(own);
    }
    for (const std::string& own : ownNames)
        if (_stricmp(name.c_str(), own.c_str()) == 0)
            return self;
    // Winsock must be started before getaddrinfo or getnameinfo. Once started, it is released at
    // the WSACleanup below.
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0)
        return HostLabel(name);
    std::string computer = name;
    sockaddr_storage address;
    int length = 0;
    char dnsName[NI_MAXHOST] = "";
    // If the reverse lookup finds no name, NI_NAMEREQD makes it fail and computer stays the
    // address text.
    if (!ParseAddress(name, &address, &length))
        computer = HostLabel(name);
    else if (IsOwnAddress((const sockaddr*)&address))
        computer = self;
    else if (getnameinfo((const sockaddr*)&address, length, dnsName, sizeof dnsName, NULL, 0,
                         NI_NAMEREQD) == 0)
        computer = HostLabel(dnsName);
    WSACleanup();
    return computer;
}
