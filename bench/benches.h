/*
 * Entry points of the benchmarks that main.cpp runs by name; each reports its figures through the
 * one Table passed to it.
 */
#ifndef BENCHES_H
#define BENCHES_H

class Table;

void benchExchange(Table &table);
void benchOperations(Table &table);
void benchWaiting(Table &table);
void benchStartup(Table &table);
void benchProbing(Table &table);
void benchLog(Table &table);
void benchFirstRequest(Table &table);
void benchTeamRegister(Table &table);
void benchRegister(Table &table);
void benchLine(Table &table);
void benchCheck(Table &table);

#endif // BENCHES_H
