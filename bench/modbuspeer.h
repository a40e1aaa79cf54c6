#ifndef MODBUSPEER_H
#define MODBUSPEER_H

#include "ptypair.h"

#include <modbus.h>

#include <atomic>
#include <thread>

// A libmodbus RTU client and server, the server in its own thread on its own pty pair, making
// the peer's version of one exchange: read four holding registers (8-byte request, 13-byte reply).
class ModbusPeer
{
public:
    static constexpr int Registers = 4;

    ModbusPeer();
    ~ModbusPeer();
    ModbusPeer(const ModbusPeer &) = delete;
    ModbusPeer &operator=(const ModbusPeer &) = delete;

    bool isReady() const { return m_connected; }
    bool exchange();

private:
    void serve();

    PtyPair m_pty;
    modbus_mapping_t *m_mapping = nullptr;
    modbus_t *m_server = nullptr;
    modbus_t *m_client = nullptr;
    bool m_connected = false;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
    uint16_t m_registers[Registers] = {};
};

#endif // MODBUSPEER_H
