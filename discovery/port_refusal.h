// Refusals of UDP datagrams as the kernel reports them: with IP_RECVERR an
// unconnected UDP socket queues the ICMP errors that come back for what it
// sent, each naming the destination of the datagram it concerns, so one
// socket that sends to many hosts learns which of them refused the port.
//
// A message of the error queue (recvmsg with MSG_ERRQUEUE):
//   msg_name     sockaddr_in: the destination (address, port) of the datagram
//                the error concerns
//   control      level SOL_IP, type IP_RECVERR: struct sock_extended_err
//                  ee_errno   ECONNREFUSED for "port unreachable"
//                  ee_origin  SO_EE_ORIGIN_ICMP for an ICMP error
//                  ee_type    ICMP type: 3 destination unreachable
//                  ee_code    ICMP code: 3 port unreachable
//                followed by the address of the sender of the ICMP error
//                (SO_EE_OFFENDER), which is not used: a refusal is matched
//                by the destination alone
//   data         the start of the refused datagram (not read)
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

// Asks the kernel to queue the ICMP errors of the socket; false when it
// cannot.
bool refusals_enable(int fd);
// Reads every error report queued on the socket (which also clears the
// error that poll, receiving and sending would otherwise report); the
// destinations of the datagrams refused with "port unreachable".
std::vector<sockaddr_in> read_refusals(int fd);
// Whether one message of the error queue reports a "port unreachable"
// refusal; its destination in *destination.
bool refusal_of(const msghdr& message, sockaddr_in* destination);
