// The new-game 3D page's markup put in before its script runs, with the hash the checks use.
KR.hash = 'gl';
KRHost.page('<div id="view"><canvas id="gl" class="world hidden"></canvas><canvas id="flat" class="world hidden"></canvas>' +
  '<div id="title" class="screen hidden"><h1>New game</h1><div class="menu"><div class="item" data-do="play">Play</div></div></div>' +
  '<div id="loading"><div class="bar"><i id="loadbar"></i></div><p id="loadtext"></p></div>' +
  '<div id="fps" class="hidden"></div></div>');
