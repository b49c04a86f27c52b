#pragma once
// The HUD panels of the main world. Until they are built this module shows and
// hides the windows the world screen keeps: the chat window (2) and the
// multichat window (10).

// Shows windows 2 and 10 when they exist.
void ShowWorldHud();
// Hides window 10, and window 2 unless keepChat (a fight keeps the chat).
void HideWorldHud(bool keepChat);
