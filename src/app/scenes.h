#pragma once
// The game's two scenes, registered by name: "LoadingScene" (index 0) and "GameScene".
void RegisterScenes();
void BuildLoadingScene();
void BuildGameScene();
