/*
 * Runs both ends of a Modbus exchange over one pty pair: the server loops in its own thread on the
 * master side, while the client opens the slave side and asks from the caller's thread. The server
 * must be listening before exchange() is called, and its thread must have ended before its context
 * and mapping are freed.
 */
#include "modbuspeer.h"

ModbusPeer::ModbusPeer()
{
    if (!m_pty.isOpen())
        return;
    m_mapping = modbus_mapping_new(0, 0, Registers, 0);
    for (int i = 0; i < Registers; ++i)
        m_mapping->tab_registers[i] = uint16_t(0x0123 * (i + 1));

    // The server needs no device of its own: it works on the pty's master side directly.
    m_server = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    modbus_set_slave(m_server, 1);
    modbus_set_socket(m_server, m_pty.masterFd());
    // After 100 ms without a request modbus_receive() gives up, so that serve() looks at
    // m_stopping again and the destructor's join() can end.
    modbus_set_indication_timeout(m_server, 0, 100'000);
    m_thread = std::thread(&ModbusPeer::serve, this);

    m_client = modbus_new_rtu(m_pty.slavePath().toLocal8Bit().constData(), 9600, 'N', 8, 1);
    modbus_set_slave(m_client, 1);
    modbus_set_response_timeout(m_client, 0, 500'000);
    m_connected = modbus_connect(m_client) == 0;
}

ModbusPeer::~ModbusPeer()
{
    if (m_client) {
        modbus_close(m_client);
        modbus_free(m_client);
    }
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_server)
        modbus_free(m_server); // not closed: the master fd belongs to m_pty
    if (m_mapping)
        modbus_mapping_free(m_mapping);
}

bool ModbusPeer::exchange()
{
    return modbus_read_registers(m_client, 0, Registers, m_registers) == Registers;
}

void ModbusPeer::serve()
{
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!m_stopping) {
        const int length = modbus_receive(m_server, query);
        if (length > 0)
            modbus_reply(m_server, query, length, m_mapping);
    }
}
