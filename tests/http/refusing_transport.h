// Test helper: an HTTP transport that refuses everything, for the updater's selection step, which
// never transfers anything (the refusal proves it).
#pragma once

#include "http/http_transport.h"

class refusing_transport : public http_transport {
  public:
    int set_tls(bool) override { return 0; }
    int connect(uint32_t, int, int) override { return 0; }
    bool is_connected() override { return false; }
    int read(char*, int, int) override { return -1; }
    int write(const char*, int, int) override { return -1; }
    void close() override {}
    int last_error() const override { return 0; }
};
