// The league's packets handed to the BBS's mailer. A member's packet is
// written into the spool and queued on the hub's normal flow file; the
// hub's bundle gets a name of its own for each member (a hard link where
// the file system allows), in spool/to-<member>/, since the mailer deletes
// a file once sent; each is queued as hold mail that replaces the bundle
// queued before, so a member that never calls has one waiting. Queueing
// looks at the whole spool on every pass: a packet left behind because the
// mailer held the node's .bsy goes on the next one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/outbound.h"

// The outbound as league.ini gives it: its default zone is this BBS's.
OutboundConfig LeagueMailOutbound(const LeagueConfig& config);
// Writes a packet where the mailer picks it up; false when it cannot.
bool LeagueMailWrite(const LeagueConfig& config, const std::string& name, const std::vector<uint8_t>& bytes);
// Queues what the spool holds and the outbound does not list yet, and on
// a member leaves a poll for the hub; one line in notes for each node that
// could not be queued now.
void LeagueMailQueue(const LeagueConfig& config, const OutboundConfig& outbound, std::vector<std::string>& notes);
