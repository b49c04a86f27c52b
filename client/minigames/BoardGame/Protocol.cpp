// The board game's player-to-player messages and its message procedure:
// hosting, joining, moves, undo and redo, loaded games, chat and leaving.
// Every message from a peer is checked before it touches the board: its
// type, its size, its sender (the transport's, which the payload's first
// word must name), the state it may come in, and every square, piece and
// history index it carries.

#include <cstdio>
#include <cstring>
#include <vector>

#include "Orvane/Complex.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/MessageWin.h"

// Links two players' boards by small messages: ADGameProc takes window events and network notices,
// HandleADMessage vets each packet and hands it to an On... handler, and the SendAD... functions
// build what goes back through Send. A join runs AD_REQUEST_JOIN, AD_LETS_JOIN, AD_PLAYER_READY,
// AD_SEND_GAME_INFO, AD_GAME_INFO_RECEIVED, and only the last step seats the asker. OponenteAD
// holds the seated opponent, or on the asking side the host already while it is being asked;
// OponenteADJoin holds the host's waiting asker. A move is requested first and played after the
// peer allows it. Squares travel in the sender's view, and the receiver turns them.
ADPacketSink ADPacketSinkHook = nullptr;

namespace {

// Marks an empty seat and a missing receiver. Handlers test for it apart from comparing ids, so
// that an empty seat can't match a sender.
constexpr DWORD kNone = 0xFFFFFFFFu;

// Takes the payload by value because it writes this client's id over the first four bytes, growing
// a shorter payload to four. Builders can therefore leave that word zero. With no receiver nothing
// is sent, so callers needn't check whether a seat is filled. When the hook is set it gets the
// packet in place of the network.
void Send(DWORD type, std::vector<BYTE> payload, DWORD receiver) {
    if (receiver == kNone) return;
    if (payload.size() < 4) payload.resize(4, 0);
    std::memcpy(payload.data(), &OwnPlayerId, 4);
    if (ADPacketSinkHook) return ADPacketSinkHook(type, payload.data(), payload.size(), receiver);
    NetworkCommand(NETCMD_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(),
                   GameConnection, receiver);
}
void SendEmpty(DWORD type, DWORD receiver) { Send(type, {}, receiver); }

// Reads the low byte first whatever the machine's byte order. The top byte is widened to DWORD
// before its shift, since shifting 0x80 or more by 24 as an int would run into the sign bit.
DWORD LoadU32(const BYTE* p) { return static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<DWORD>(p[3]) << 24; }
void StoreU32(BYTE* p, DWORD v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<BYTE>(v >> (8 * k));
}

// Half a turn of the board: square s is row*8+column, so 63-s flips both. Square 12 (row 1, column
// 4) becomes 51 (row 6, column 3). The box marker is no square and stays as it is.
BYTE Turned(BYTE s) { return s == kBoxSquare ? s : static_cast<BYTE>(63 - s); }

const char* NameOf(DWORD player) {
    const char* name = GetPlayerName(player, GameConnection);
    return name ? name : "";
}

void CloseRequestWin() { CloseWin(FindWin(kGameRequestWin)); }

// A chat line on channel 0: the player's name, a space, then the text (the
// text alone for a player whose name is not known).
void ChatName(DWORD player, int text) {
    const char* name = NameOf(player);
    if (*name) ChatPrintf(0, "%s %s", name, GetText(text));
    else ChatPrintf(0, "%s", GetText(text));
}

void OpponentGoneWin() {
    OpenMessageWin(MiniGameTitle, GetText(258), "%s%s", GetText(294), GetText(295));
}

// A position of a game-info or loaded-game message, checked whole before
// anything of it is used: squares hold used pieces or 0xFF, no piece twice,
// flags and kinds 0 or 1, counters a history this client can hold.
struct Position {
    BYTE squares[64];
    BYTE inBox[32];
    BYTE kinds[32];
    int posRel, posAbs, max;
};
// Expects a full game-info payload; HandleADMessage has checked its length by then. The fields are
// copied before they are tested, so after a false return `out` holds unchecked data and must not
// be used.
bool ReadPosition(const BYTE* p, Position& out) {
    std::memcpy(out.squares, p + 4, 64);
    std::memcpy(out.inBox, p + 68, 32);
    std::memcpy(out.kinds, p + 100, 32);
    out.posRel = static_cast<int>(LoadU32(p + 132));
    out.posAbs = static_cast<int>(LoadU32(p + 136));
    out.max = static_cast<int>(LoadU32(p + 140));
    bool seen[kBoardPieces] = {};
    for (BYTE s : out.squares) {
        if (s == kBoxSquare) continue;
        // The range test comes first because s then indexes `seen` and names a piece slot. The
        // last test catches a piece that stands on two squares.
        if (s >= kBoardPieces || !PieceSlotUsedAD(s) || seen[s]) return false;
        seen[s] = true;
    }
    for (int n = 0; n < kBoardPieces; ++n) {
        if (out.inBox[n] > 1 || out.kinds[n] > 1) return false;
        // Only checkers can carry a crowned piece here; in chess a kind of 1 rejects the whole
        // position.
        if (out.kinds[n] && MiniGameKind != kMiniGameCheckers) return false;
        if (seen[n] && out.inBox[n]) return false;  // on a square and in the box
    }
    return HistorialCountersValidAD(out.posRel, out.posAbs, out.max);
}

// The position as this client sees it: the sender's view stored, then turned.
void ApplyPosition(const Position& p, bool withHistory) {
    ClearSelectionAD();
    for (auto& row : Casillas)
        for (Casilla& c : row) c.piece = -1;
    for (int n = 0; n < kBoardPieces; ++n) ShowPieceAD(n, false);
    for (int s = 0; s < 64; ++s) {
        const BYTE piece = p.squares[s];
        if (piece == kBoxSquare) continue;
        // The square number splits into row s>>3 and column s&7: 51 gives row 6, column 3.
        Casilla& c = Casillas[s >> 3][s & 7];
        c.piece = piece;
        PlacePieceModelAD(piece, c.position);
        ShowPieceAD(piece, true);
    }
    for (int n = 0; n < kBoardPieces; ++n) {
        PieceBoxInfo[n].inBox = p.inBox[n];
        if (p.inBox[n]) {
            PlacePieceModelAD(n, PieceBoxInfo[n].place);
            ShowPieceAD(n, false);
        }
        // The old PieceKind is compared with the new one so that a model is remade only when its
        // crown changes. This must come before PieceKind is overwritten below.
        if (MiniGameKind == kMiniGameCheckers && p.kinds[n] == 1 && PieceKind[n] != kPieceCrownedAD) MakeQueenAD(n);
        if (MiniGameKind == kMiniGameCheckers && p.kinds[n] == 0 && PieceKind[n] == kPieceCrownedAD) MakeManAD(n);
        PieceKind[n] = p.kinds[n];
    }
    // The history is started afresh before the received counters go in, and the pages are rebuilt
    // from those counters afterwards.
    NewHistorialAD();
    if (withHistory) {
        BoardPlay.HistorialPosRel = p.posRel;
        BoardPlay.HistorialPosAbs = p.posAbs;
        BoardPlay.HistorialMax = p.max;
        RebuildHistorialPagesAD();
    }
    // Comes last, because the squares above were filled in the sender's view and the turn has to
    // take in the whole position.
    SwapBoardAD();
}

bool FromOpponent(DWORD sender) { return OponenteAD != kNone && sender == OponenteAD; }

// The asking player whom the host let sit: its ready and received messages
// seat it; one that sends them before the host's answer is not seated.
bool JoinerAcceptedAD(DWORD sender) {
    return ADRunning && ADHost && sender != kNone && sender == OponenteADJoin && sender == AcceptedJoinerAD;
}

// Weighs a peer's request: first whether it makes sense on this board, then whether this is the
// moment for it. A refusal answers with AD_DENY_MOVE, which clears the requester's pending flag.
// When allowed, the answer goes out first and then the action is played here too.
void OnMoveRequest(DWORD sender, const BYTE* p) {
    if (!ADRunning || !FromOpponent(sender)) return;
    MovimientoAD m;
    m.sender = sender;
    m.action = LoadU32(p + 4);
    m.piece = static_cast<int>(LoadU32(p + 8));
    m.i = static_cast<int>(LoadU32(p + 12));
    m.j = static_cast<int>(LoadU32(p + 16));
    m.record = p[20];
    // What the move names must exist here before the request is weighed.
    bool valid = m.action >= kMoveAD && m.action <= kNewGameAD && m.record <= 1;
    // Only a move and a drop from the box have a target square, so only they need i and j within 0
    // to 7.
    if (valid && (m.action == kMoveAD || m.action == kDropFromBoxAD))
        valid = m.i >= 0 && m.i < 8 && m.j >= 0 && m.j < 8;
    if (valid && m.action <= kPutInBoxAD) valid = m.piece >= 0 && m.piece < kBoardPieces && PieceSlotUsedAD(m.piece);
    if (valid && (m.action == kMoveAD || m.action == kPutInBoxAD)) {
        int i = 0, j = 0;
        // A piece can be moved or boxed only if it stands on a square; i and j here just receive
        // the result.
        valid = FindPieceSquareAD(m.piece, i, j);
    }
    // The reverse case: a piece can be dropped only if it is in the box now.
    if (valid && m.action == kDropFromBoxAD) valid = PieceBoxInfo[m.piece].inBox != 0;
    if (!valid) {
        ClientDebugLog("#dERROR #a(AD) REQUEST_MOVE %u piece %d at %d,%d refused", static_cast<unsigned>(m.action),
                       m.piece, m.i, m.j);
        return SendADDenyMove();
    }
    // Only the host refuses because of its own outstanding request. If both players ask at once,
    // the guest can still allow the host's move while the host denies the guest's, so the two
    // don't block each other.
    if ((ADHost && BoardPlay.MovimientoSolicitado) || !BoardPlay.ADPlayerReady[0] || !BoardPlay.ADPlayerReady[1] ||
        BoardPlay.FichaMoviendose)
        return SendADDenyMove();
    if (m.action == kNewGameAD) {
        SendADAllowMove();
        // Clearing both ready flags makes the test above deny further requests until both sides
        // have reported ready again.
        BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 0;
        return ExecuteMoveAD(m);
    }
    // The target arrives in the sender's view: row 1, column 4 there is row 6, column 3 here. This
    // is done after the range check, which holds for either view.
    m.i = 7 - m.i;
    m.j = 7 - m.j;
    BoardPlay.PieceSel = 1;
    if (m.action == kUndoAD || m.action == kRedoAD || m.action == kRedo2AD) {
        // A relative position of -1 leaves nothing to undo, and an absolute position equal to the
        // maximum leaves nothing to redo.
        if ((m.action == kUndoAD && BoardPlay.HistorialPosRel == -1) ||
            (m.action != kUndoAD && BoardPlay.HistorialPosAbs == BoardPlay.HistorialMax)) {
            BoardPlay.PieceSel = 0;
            return SendADDenyMove();
        }
        // SendADAllowUndoRedo reads the action from PendingMoveAD, not from m, so it has to be
        // stored before the call. The records are also sent before ExecuteMoveAD runs the step.
        BoardPlay.PendingMoveAD.action = m.action;
        SendADAllowUndoRedo();
        BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 0;
        return ExecuteMoveAD(m);
    }
    SendADAllowMove();
    BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 0;
    ExecuteMoveAD(m);
}

// The host's permission carries the history records around the current position, so the guest
// takes those over before walking its own history. Both kinds of redo arrive as kRedoAD.
void OnUndoRedo(DWORD sender, const BYTE* p) {
    if (!ADRunning || ADHost || !FromOpponent(sender)) return;
    const BYTE action = p[4];
    if (action != kUndoAD && action != kRedoAD) {
        ClientDebugLog("#dERROR #a(AD) ALLOW_UNDO_REDO action %u dropped", static_cast<unsigned>(action));
        return;
    }
    if (BoardPlay.FichaMoviendose) return ClientDebugLog("#dERROR #a(AD) ALLOW_UNDO_REDO while a piece moves: dropped");
    if ((action == kUndoAD && BoardPlay.HistorialPosRel == -1) ||
        (action == kRedoAD && BoardPlay.HistorialPosAbs == BoardPlay.HistorialMax))
        return ClientDebugLog("#dERROR #a(AD) ALLOW_UNDO_REDO without a history to walk: dropped");
    HistorialRecord records[3];
    for (int k = 0; k < 3; ++k) {
        // The payload holds the fields in groups of three: from at 5, to at 8, piece at 11, kind
        // at 14. Within each group the order is previous, current, next.
        records[k].from = Turned(p[5 + k]);
        records[k].to = Turned(p[8 + k]);
        records[k].piece = p[11 + k];
        records[k].kind = p[14 + k];
        // Restores a raw value outside the board, because turning could disguise it: 64 would
        // become 63-64, which wraps to 255, the box marker. Kept as 64, it reaches the validity
        // check unchanged.
        if (p[5 + k] != kBoxSquare && p[5 + k] >= 64) records[k].from = p[5 + k];
        if (p[8 + k] != kBoxSquare && p[8 + k] >= 64) records[k].to = p[8 + k];
    }
    // Only records that read are written; the executors check the rest again.
    HistorialRecord r;
    // The Get call only asks whether that history entry exists here; what it reads into r is not
    // used.
    if (HistorialRecordValidAD(records[0]) && GetHistorialPrev(r)) SetHistorialPrev(records[0]);
    if (HistorialRecordValidAD(records[1]) && GetHistorialCurrent(r)) SetHistorialCurrent(records[1]);
    if (HistorialRecordValidAD(records[2]) && GetHistorialNext(r)) SetHistorialNext(records[2]);
    BoardPlay.PendingMoveAD.action = action;
    BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 0;
    ExecuteMoveAD(BoardPlay.PendingMoveAD);
}

// Handles both the position sent while joining and a game loaded later. The first is applied and
// then acknowledged with AD_GAME_INFO_RECEIVED, on which the host seats this player. The second
// starts a new game, marks this side ready, acknowledges, and lays the loaded position over it
// last.
void OnPosition(DWORD sender, DWORD type, const BYTE* p) {
    if (!ADRunning || ADHost || !FromOpponent(sender)) return;
    Position position;
    if (!ReadPosition(p, position))
        return ClientDebugLog("#dERROR #a(AD) position %u from <%u> does not read: dropped", static_cast<unsigned>(type),
                              static_cast<unsigned>(sender));
    if (BoardPlay.FichaMoviendose) return ClientDebugLog("#dERROR #a(AD) position while a piece moves: dropped");
    if (type == AD_SEND_GAME_INFO) {
        ApplyPosition(position, true);
        SendADGameInfoReceived();
        return;
    }
    NewGameAD();
    BoardPlay.ADPlayerReady[0] = 1;
    SendADAckLoad();
    ApplyPosition(position, true);
}

// Counts only while a join is pending, and only from the host that was asked. The kind and side
// are kept in JoinedGameKind and JoinedSideAD until EVENT_GAME_JOIN_AD starts the game with them.
// A refused message leaves the pending join as it was.
void OnLetsJoin(DWORD sender, const BYTE* p) {
    if (!MiniGameJoinPending) return;
    const DWORD kind = LoadU32(p + 4), side = LoadU32(p + 8);
    if (game_status != BRENMOOR || sender != OponenteAD || (kind != 1 && kind != 2) || side > 1) {
        ClientDebugLog("#dERROR #a(AD) LETS_JOIN kind %u side %u from <%u> refused", static_cast<unsigned>(kind),
                       static_cast<unsigned>(side), static_cast<unsigned>(sender));
        return SendADDenyJoinTo(sender);
    }
    CloseRequestWin();
    MiniGameJoinPending = 0;
    JoinedGameKind = static_cast<BYTE>(kind);
    JoinedSideAD = side;
    SendHostJoined(MiniGameHostNumber);
}

// The same message serves both directions. To an asking player it means the host refused; to a
// host it means the waiting asker withdrew, as CancelJoinAD sends it, so the question window
// closes and the next player can ask.
void OnDenyJoin(DWORD sender) {
    if (!ADHost && sender == OponenteAD && OponenteAD != kNone) {
        OponenteAD = kNone;
        MiniGameJoinPending = 0;
        CloseRequestWin();
        OpenMessageWin(MiniGameTitle, GetText(258), "%s", GetText(299));
    } else if (ADHost && sender == OponenteADJoin && OponenteADJoin != kNone) {
        CloseWin(FindWin(kBoardJoinWin));
        OponenteADJoin = kNone;
    }
}

// What a quit ends depends on the stage. Before the game runs it drops the pending join; for a
// guest it ends the game; a host keeps its board and only frees the seat, so that another player
// may ask.
void OnQuit(DWORD sender) {
    if (!FromOpponent(sender)) return;
    if (!ADRunning) {
        ADQuit = 1;
        OponenteAD = kNone;
        MiniGameJoinPending = 0;
        CloseRequestWin();
    } else if (!ADHost) {
        OpponentGoneWin();
        ADQuit = 1;
    } else {
        ChatName(sender, 296);
        OponenteAD = kNone;
    }
}

// The transport's notice that a player is gone, for peers that send no AD_QUIT. It also covers the
// waiting asker and this client's own id.
void OnPlayerLeft(DWORD player) {
    if (!ADRunning) {
        if (player == OponenteAD && OponenteAD != kNone) {
            ADQuit = 1;
            OponenteAD = kNone;
            CloseRequestWin();
            MiniGameJoinPending = 0;
        }
        return;
    }
    ClientDebugLog("(Ajedrez/Damas) Conexion interrumpida");
    if (!ADHost && player == OponenteAD) {
        OpponentGoneWin();
        ADQuit = 1;
        return;
    }
    if (player == OwnPlayerId) {
        ADQuit = 1;
    } else if (ADHost && player == OponenteAD) {
        OponenteAD = kNone;
    } else if (ADHost && player == OponenteADJoin) {
        CloseWin(FindWin(kBoardJoinWin));
        OponenteADJoin = kNone;
    } else {
        // Players with no part in this game leave without a chat line.
        return;
    }
    ChatName(player, 296);
}

// Hosting starts only from BRENMOOR. All three player ids are emptied so that nothing from an
// earlier game counts as an opponent or asker.
bool StartHosting(BYTE kind) {
    if (game_status != BRENMOOR) return false;
    ADHost = 1;
    game_status = kind == 1 ? AJEDREZ : DAMAS;
    MiniGameKind = kind;
    TableroGirado = 1;
    EndWorldLoop = 1;
    OponenteAD = OponenteADJoin = AcceptedJoinerAD = kNone;
    return true;
}

}  // namespace

// Gives the exact size for every type but AD_CHAT, where 5 is the least: the sender's word and one
// byte of text. Types that carry only the sender's word need 4, and 0 means the type is not one of
// these messages.
std::size_t ADMessageSize(DWORD type) {
    switch (type) {
    case AD_LETS_JOIN: return kADLetsJoinSize;
    case AD_SEND_GAME_INFO:
    case AD_SEND_LOADED_GAME: return kADGameInfoSize;
    case AD_REQUEST_MOVE: return kADMoveSize;
    case AD_ALLOW_UNDO_REDO: return kADUndoRedoSize;
    case AD_CHAT: return 5;
    default: return type >= AD_REQUEST_JOIN && type <= AD_CHAT ? 4 : 0;
    }
}

// Returns true only for a chat line from the opponent. All other messages return false even when
// they were acted on, so the result does not tell whether a message was accepted.
bool HandleADMessage(DWORD sender, DWORD type, const BYTE* p, std::size_t size) {
    if (type < AD_REQUEST_JOIN || type > AD_CHAT) return false;
    const std::size_t want = ADMessageSize(type);
    const bool sizeOk = type == AD_CHAT ? size >= want && size <= kADChatMax : size == want;
    if (!p || !sizeOk) {
        ClientDebugLog("#dERROR #a(AD) message %u of %u bytes from <%u> dropped", static_cast<unsigned>(type),
                       static_cast<unsigned>(size), static_cast<unsigned>(sender));
        return false;
    }
    // The payload names its sender: it must be the player the transport says sent it.
    if (LoadU32(p) != sender || sender == kNone || sender == OwnPlayerId) {
        ClientDebugLog("#dERROR #a(AD) message %u from <%u> names <%u>: dropped", static_cast<unsigned>(type),
                       static_cast<unsigned>(sender), static_cast<unsigned>(LoadU32(p)));
        return false;
    }
    switch (type) {
    case AD_REQUEST_JOIN:
        if (!ADRunning || !ADHost) break;  // not a host: nothing to join
        // There is room for one opponent and one waiting asker. Anyone else is denied at once,
        // without disturbing the open question.
        if (OponenteAD == kNone && OponenteADJoin == kNone) {
            OponenteADJoin = sender;
            AcceptedJoinerAD = kNone;  // asked again: the host answers again
            OpenQuestionWin(kBoardJoinWin, MiniGameTitle, 1, GetFormat(298, "%s"), NameOf(sender));
        } else {
            SendADDenyJoinTo(sender);
        }
        break;
    case AD_LETS_JOIN: OnLetsJoin(sender, p); break;
    case AD_DENY_JOIN: OnDenyJoin(sender); break;
    case AD_PLAYER_READY:
        if (JoinerAcceptedAD(sender)) SendADGameInfo();
        break;
    case AD_SEND_GAME_INFO:
    case AD_SEND_LOADED_GAME: OnPosition(sender, type, p); break;
    case AD_GAME_INFO_RECEIVED:
        if (JoinerAcceptedAD(sender) && OponenteAD == kNone) {
            // The asker becomes the opponent before its waiting slot is emptied; the other way
            // round its id would be lost.
            OponenteAD = OponenteADJoin;
            OponenteADJoin = AcceptedJoinerAD = kNone;
            ChatName(sender, 300);
        }
        break;
    case AD_REQUEST_MOVE: OnMoveRequest(sender, p); break;
    case AD_ALLOW_MOVE:
        // Permission counts only for a request still outstanding, so an unasked AD_ALLOW_MOVE
        // can't start a move.
        if (ADRunning && FromOpponent(sender) && BoardPlay.MovimientoSolicitado) {
            BoardPlay.PermisoParaMover = 1;
            BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 0;
        }
        break;
    case AD_DENY_MOVE:
        if (ADRunning && FromOpponent(sender)) BoardPlay.MovimientoSolicitado = 0;
        break;
    case AD_ALLOW_UNDO_REDO: OnUndoRedo(sender, p); break;
    case AD_I_AM_READY:
        if (ADRunning && FromOpponent(sender)) BoardPlay.ADPlayerReady[1] = 1;
        break;
    case AD_ACK_LOAD:
        if (ADRunning && FromOpponent(sender)) BoardPlay.MovimientoSolicitado = 0;
        break;
    case AD_QUIT: OnQuit(sender); break;
    case AD_SWAP:
        // A swap is ignored while a piece moves or a request is open, since either one refers to
        // the board as it lies now.
        if (ADRunning && FromOpponent(sender) && !BoardPlay.FichaMoviendose && !BoardPlay.MovimientoSolicitado) {
            if (BoardPlay.HistorialMax != -1) NewHistorialAD();
            SwapBoardAD();
            TableroGirado = TableroGirado ? 0 : 1;
        }
        break;
    case AD_CHAT: {
        if (!FromOpponent(sender)) return false;  // another procedure's, perhaps
        // The text ends at its NUL or at the payload's end, whichever comes first.
        char text[kADChatMax];
        // The size check caps the payload at kADChatMax, so n is at most kADChatMax-4 and the
        // closing zero fits. A payload of 9 bytes gives n = 5 and the zero at text[5].
        const std::size_t n = size - 4;
        std::memcpy(text, p + 4, n);
        text[n] = 0;
        const char* name = GetPlayerName(sender, GameConnection);
        if (name) ChatPrintf(6, "<%s> %s", name, text);
        return true;
    }
    default: break;
    }
    return false;
}

// Returns 0 when hosting, joining or asking went ahead and for a chat line that was taken,
// otherwise 1. The connection and player-left notices also return 1, although they are handled.
DWORD ADGameProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    switch (message) {
    case NETMSG_CONNECTEDTOSERVER: OwnPlayerId = static_cast<DWORD>(wParam); return 1;
    case NETMSG_PLAYERLEFT: OnPlayerLeft(static_cast<DWORD>(wParam)); return 1;
    case EVENT_GAME_INITHOST_AJEDREZ: return StartHosting(1) ? 0 : 1;
    case EVENT_GAME_INITHOST_DAMAS: return StartHosting(2) ? 0 : 1;
    case EVENT_GAME_JOIN_AD:
        if (OponenteAD == kNone || (JoinedGameKind != kMiniGameChess && JoinedGameKind != kMiniGameCheckers)) return 1;
        ADHost = 0;
        MiniGameKind = JoinedGameKind;
        TableroGirado = JoinedSideAD;
        EndWorldLoop = 1;
        game_status = MiniGameKind == kMiniGameChess ? AJEDREZ : DAMAS;
        return 0;
    case WM_AD_REQUEST_JOIN: {
        const DWORD host = static_cast<DWORD>(wParam);
        // Asks one host at a time, not this client itself, and only from BRENMOOR.
        if (OponenteAD != kNone || host == OwnPlayerId || host == kNone || game_status != BRENMOOR) return 1;
        ClientDebugLog("(AD) WM_AD_REQUEST_JOIN%d", static_cast<int>(host));
        // The host's id is stored before it has agreed, because its answer is checked against
        // OponenteAD. MiniGameJoinPending marks that the answer is still awaited.
        OponenteAD = host;
        OponenteADJoin = kNone;
        CloseRequestWin();
        OpenGameRequestWin();
        MiniGameJoinPending = 1;
        SendEmpty(AD_REQUEST_JOIN, OponenteAD);
        return 0;
    }
    case NETMSG_PLAYERPACKET: {
        const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
        // This range is only a first sieve; HandleADMessage narrows it to the types it knows.
        if (!block || block->type < 6000 || block->type > 6099) return 1;
        return HandleADMessage(static_cast<DWORD>(wParam), block->type, block->data, block->size) ? 0 : 1;
    }
    default: return 1;
    }
}

// ---- Senders ----

void SendADChat(const char* text) {
    if (!text) return;
    const std::size_t n = std::strlen(text) < 256 ? std::strlen(text) : 255;
    std::vector<BYTE> payload(4 + n + 4, 0);
    std::memcpy(payload.data() + 4, text, n);
    Send(AD_CHAT, payload, OponenteAD);
}
void SendADPlayerReady() { SendEmpty(AD_PLAYER_READY, OponenteAD); }
void SendADGameInfoReceived() { SendEmpty(AD_GAME_INFO_RECEIVED, OponenteAD); }
void SendADAckLoad() { SendEmpty(AD_ACK_LOAD, OponenteAD); }
void SendADAllowMove() { SendEmpty(AD_ALLOW_MOVE, OponenteAD); }
void SendADDenyMove() { SendEmpty(AD_DENY_MOVE, OponenteAD); }
void SendADIAmReady() { SendEmpty(AD_I_AM_READY, OponenteAD); }
void SendADSwap() { SendEmpty(AD_SWAP, OponenteAD); }
void SendADDenyJoin() { SendEmpty(AD_DENY_JOIN, OponenteAD); }
void SendADDenyJoinTo(DWORD receiver) { SendEmpty(AD_DENY_JOIN, receiver); }
void SendADQuit() {
    SendEmpty(AD_QUIT, OponenteAD);
    // An asker already holds this host as its OponenteAD, so its OnQuit accepts the message and
    // drops the join.
    if (ADHost) SendEmpty(AD_QUIT, OponenteADJoin);
}
void SendADGameInfo();

void SendADLetsJoin() {
    std::vector<BYTE> payload(kADLetsJoinSize, 0);
    StoreU32(payload.data() + 4, MiniGameKind);
    // Gives the guest the side the host doesn't have: a host with TableroGirado 1 sends 0.
    StoreU32(payload.data() + 8, TableroGirado == 0 ? 1 : 0);
    Send(AD_LETS_JOIN, payload, OponenteADJoin);
}

// Sends the pending move in this player's own view. A negative number passes through DWORD and is
// read back unchanged, so -1 arrives as -1.
void SendADRequestMove() {
    std::vector<BYTE> payload(kADMoveSize, 0);
    StoreU32(payload.data() + 4, BoardPlay.PendingMoveAD.action);
    StoreU32(payload.data() + 8, static_cast<DWORD>(BoardPlay.PendingMoveAD.piece));
    StoreU32(payload.data() + 12, static_cast<DWORD>(BoardPlay.PendingMoveAD.i));
    StoreU32(payload.data() + 16, static_cast<DWORD>(BoardPlay.PendingMoveAD.j));
    payload[20] = BoardPlay.PendingMoveAD.record;
    Send(AD_REQUEST_MOVE, payload, OponenteAD);
}

void SendADAllowUndoRedo() {
    std::vector<BYTE> payload(kADUndoRedoSize, 0);
    payload[4] = static_cast<BYTE>(BoardPlay.PendingMoveAD.action == kUndoAD ? kUndoAD : kRedoAD);
    HistorialRecord r[3];
    const bool has[3] = {GetHistorialPrev(r[0]), GetHistorialCurrent(r[1]), GetHistorialNext(r[2])};
    for (int k = 0; k < 3; ++k) {
        // A missing neighbour, as at either end of the history, goes out as a default record in
        // place of whatever the failed read left.
        if (!has[k]) r[k] = HistorialRecord{};
        payload[5 + k] = r[k].from;
        payload[8 + k] = r[k].to;
        payload[11 + k] = r[k].piece;
        payload[14 + k] = r[k].kind;
    }
    Send(AD_ALLOW_UNDO_REDO, payload, OponenteAD);
}

// Writes the layout that ReadPosition reads, in this client's view. Row 6, column 3 lands at 4+51
// = 55, and an empty square is written as the box marker. Without counters all three are -1, the
// values of an empty history.
void WriteGameInfoAD(BYTE (&out)[kADGameInfoSize], bool counters) {
    std::memset(out, 0, sizeof out);
    StoreU32(out, OwnPlayerId);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const int piece = Casillas[i][j].piece;
            out[4 + i * 8 + j] = piece < 0 ? kBoxSquare : static_cast<BYTE>(piece);
        }
    for (int n = 0; n < kBoardPieces; ++n) {
        out[68 + n] = PieceBoxInfo[n].inBox ? 1 : 0;
        out[100 + n] = static_cast<BYTE>(PieceKind[n]);
    }
    StoreU32(out + 132, static_cast<DWORD>(counters ? BoardPlay.HistorialPosRel : -1));
    StoreU32(out + 136, static_cast<DWORD>(counters ? BoardPlay.HistorialPosAbs : -1));
    StoreU32(out + 140, static_cast<DWORD>(counters ? BoardPlay.HistorialMax : -1));
}

// Goes to the waiting asker, who is not seated until it confirms; a loaded game goes to the seated
// opponent instead.
void SendADGameInfo() {
    BYTE info[kADGameInfoSize];
    WriteGameInfoAD(info, true);
    Send(AD_SEND_GAME_INFO, std::vector<BYTE>(info, info + sizeof info), OponenteADJoin);
}
void SendADLoadedGameInfo() {
    BYTE info[kADGameInfoSize];
    WriteGameInfoAD(info, true);
    Send(AD_SEND_LOADED_GAME, std::vector<BYTE>(info, info + sizeof info), OponenteAD);
}

// ---- Room server, windows and leaving ----

void OpenHostAjedrez() { SendOpenHost(MiniGameCode(1)); }
void OpenHostDamas() { SendOpenHost(MiniGameCode(2)); }

void OnJoinDialogButtonAD(int control) {
    if (control == 9) {
        // The acceptance is noted before the answer is sent, so the asker's AD_PLAYER_READY finds
        // it in place. OponenteADJoin stays filled until AD_GAME_INFO_RECEIVED, which also keeps
        // other askers out meanwhile.
        AcceptedJoinerAD = OponenteADJoin;
        SendADLetsJoin();
    } else if (control == 10) {
        SendADDenyJoinTo(OponenteADJoin);
        OponenteADJoin = kNone;
    }
}

void CancelJoinAD() {
    // Must come before OponenteAD is cleared, since that is the receiver; afterwards Send would
    // drop the message.
    SendADDenyJoin();
    MiniGameJoinPending = 0;
    OponenteAD = kNone;
}

bool BoardGameOpponentSet() { return OponenteAD != kNone; }
bool IsJoinPendingAD() { return MiniGameJoinPending && !ADRunning && OponenteAD != kNone; }

// A running game tells the peers, while a join still pending is dropped here. With neither, only
// the status check above can have an effect.
void QuitAD() {
    // The board screen ends at once, as every screen does when the link is lost.
    if (game_status == AJEDREZ || game_status == DAMAS) {
        EndADFlag = 1;
        game_status = BRENMOOR;
    }
    if (ADRunning) {
        ADQuit = 1;
        SendADQuit();
    } else if (OponenteAD != kNone) {
        ADQuit = 1;
        OponenteAD = kNone;
        MiniGameJoinPending = 0;
        CloseRequestWin();
    }
}
