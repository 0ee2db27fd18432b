// The league's packets handed to the BBS's mailer. A member's packet is
// written into the spool and queued on the hub's normal flow file; the
// hub's bundle gets a name of its own for each member (a hard link where
// the file system allows), in spool/to-<member>/, since the mailer deletes
// a file once sent; each is queued as hold mail that replaces the bundle
// queued before, so a member that never calls has one waiting. Queueing
// looks at the whole spool on every pass: a packet left behind because the
// mailer held the node's .bsy goes on the next one. A member taken out of
// league.ini loses its folder and its queued bundle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/outbound.h"

// The outbound as league.ini gives it: its default zone is this BBS's.
LeagueOutboundConfig LeagueMailOutbound(const LeagueConfig& config);
// Writes a packet where the mailer picks it up, synced to disk; false
// when it cannot, and then nothing of it stays.
bool LeagueMailWrite(const LeagueConfig& config, const std::string& name, const std::vector<uint8_t>& bytes);
// Takes back a packet of that name that no flow file lists yet: what a
// pass that failed had written.
void LeagueMailWithdraw(const LeagueConfig& config, const LeagueOutboundConfig& outbound, const std::string& name);
// Queues what the spool holds and the outbound does not list yet, and on
// a member leaves a poll for the hub; one line in notes for each node that
// could not be queued now. False when a
// flow file could not be written (a busy node is no failure: its packet
// waits in the spool).
bool LeagueMailQueue(const LeagueConfig& config, const LeagueOutboundConfig& outbound, std::vector<std::string>& notes);
// The hub: for each spool folder of an address no longer in the roster,
// drops its hold flow lines (under the node's .bsy) and the bundles
// there, then the folder. A note for what could not be done now.
void LeagueMailForget(const LeagueConfig& config, const LeagueOutboundConfig& outbound,
                      std::vector<std::string>& notes);
