#pragma once
// A TCP stream: Send and Recv give n > 0 bytes, 0 to repeat later, -1 for a finished stream.
#include "infra/net/CSock.h"

namespace General {
namespace NetFramework {

class CSockStream : public CSock {
  public:
    CSockStream();

    int Connect(const CSockAddr* remote, const CSockAddr* local = nullptr);
    int synConnect(const CSockAddr* remote, const CSockAddr* local, int timeoutMs);
    int GetConnectStatus();
    virtual int Send(const char* data, unsigned len);
    virtual int Recv(char* buffer, unsigned len);

  private:
    int checkFamilies(const CSockAddr* remote, const CSockAddr* local, const char* function);
    int openSocket(int family, const char* function);
    int bindLocal(const CSockAddr* local, const char* function);
};

// Sets SO_RCVTIMEO and SO_SNDTIMEO in milliseconds; 0 / -1.
int setSocketTimeouts(int fd, int sendMs, int recvMs, const void* owner, const char* function);

}  // namespace NetFramework
}  // namespace General
