#pragma once
// The system resolver as a test sets it: the file that PP_RESOLVER_ANSWERS names lists host names,
// one a line, as "name delayMs [address]". A listed name is answered after its delay with its
// numeric address, or as unknown when the line gives none; every other name goes to the system
// resolver. The file is read once, at the first lookup; without the variable nothing changes.
#include <netdb.h>

namespace General {
namespace NetFramework {

class ResolverStandIn {
  public:
    // getaddrinfo's contract, without a service; the answers are freed with freeaddrinfo.
    static int Resolve(const char* name, const addrinfo* hints, addrinfo** answers);
};

}  // namespace NetFramework
}  // namespace General
