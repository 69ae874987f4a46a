#pragma once
// The app's part of the manager's start step (GameManager::linkApp): what
// reaches past the manager's floor to the adverts, the games services'
// screens, the store, the host and the controller.
class GameManager;

// Starts the advert manager, names the achievements and the best-score board
// on the games services' own screens in every language, and gives the store
// and the host who hears their answers and rewards.
void LinkManager(GameManager& manager);
